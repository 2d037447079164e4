#include "ImageFile.h"

#include "Exception.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

void TImageFile::Write(std::span<const std::span<const std::uint8_t>> pieces) {
  std::vector<iovec> parts;
  parts.reserve(pieces.size());
  for (const auto& piece : pieces) {
    if (!piece.empty()) parts.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  }
  std::size_t first = 0;
  while (first < parts.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    ssize_t written = ::writev(fd_, parts.data() + first, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw Exception(QStringLiteral("ストリームへの書き込みエラー"));
    // Skip what went out; a piece cut short continues where it stopped.
    while (written > 0 && static_cast<std::size_t>(written) >= parts[first].iov_len) {
      written -= static_cast<ssize_t>(parts[first++].iov_len);
    }
    if (written > 0) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + written;
      parts[first].iov_len -= static_cast<std::size_t>(written);
    }
  }
}

}  // namespace temirio
