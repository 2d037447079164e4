#include "ImageFile.h"

#include "Exception.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temirio {

QString FullFileName(const QString& fileName) {
  if (fileName.startsWith('/')) return fileName;
  return QDir::currentPath() + '/' + fileName;
}

TImageFile::TImageFile(const QString& fileName) {
  const QByteArray path = QFile::encodeName(fileName);
  const auto fail = [&] {
    return Exception(QStringLiteral("ファイル %1 を作成できません").arg(FullFileName(fileName)));
  };
  if (path.isEmpty()) throw fail();
  fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) throw fail();
  // Truncate only once the lock is ours: a file in use elsewhere must survive the failed save.
  // Only regular files have contents to drop; a device such as /dev/null cannot be truncated.
  struct stat info {};
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd_, &info) != 0 ||
      (S_ISREG(info.st_mode) && ::ftruncate(fd_, 0) != 0)) {
    ::close(fd_);
    fd_ = -1;
    throw fail();
  }
}

TImageFile::~TImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TImageFile::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw Exception(QStringLiteral("ストリームへの書き込みエラー"));
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace temirio
