#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <vector>
#include <sys/resource.h>

namespace temirio {

// Writes the bytes as the whole file, creating it.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The whole file as bytes, for tests that look into binary formats.
inline std::vector<std::uint8_t> ReadFileBytes(const QString& path) {
  const QByteArray data = ReadFile(path);
  return {data.begin(), data.end()};
}

// Decodes the image file with ImageMagick, a decoder independent of ours, into red, green and
// blue bytes, row by row from the top; `options` come between the file and the output. Empty,
// with a failure added, when convert cannot read it.
inline std::vector<std::uint8_t> DecodeWithImageMagick(const QString& path,
                                                       const QStringList& options = {}) {
  QProcess convert;
  const QStringList output{QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")};
  convert.start(QStringLiteral("convert"), QStringList{path} + options + output);
  if (!convert.waitForFinished(30000) || convert.exitStatus() != QProcess::NormalExit ||
      convert.exitCode() != 0) {
    ADD_FAILURE() << "convert cannot read " << path.toStdString() << ": "
                  << convert.readAllStandardError().toStdString();
    return {};
  }
  const QByteArray pixels = convert.readAllStandardOutput();
  return {pixels.begin(), pixels.end()};
}

// Limits the size of the files this process writes for as long as it lives, standing in for a
// full disk: a write past the limit is cut short or fails, instead of raising SIGXFSZ.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int);
};

}  // namespace temirio
