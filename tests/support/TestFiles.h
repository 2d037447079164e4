#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

}  // namespace temirio
