#include "ImageFile.h"

#include "WriteAll.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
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

TImageFile::TImageFile(const QString& fileName)
    : path_(QFile::encodeName(fileName)), uncaughtAtStart_(std::uncaught_exceptions()) {
  const auto text = [&] {
    // A NUL would end the text of the error box; the user sees where it is instead.
    QString shown = FullFileName(fileName);
    shown.replace(QChar(u'\0'), QChar(u'\u2400'));
    return QStringLiteral("ファイル %1 を作成できません").arg(shown);
  };
  // The system would take the name only up to a NUL and write somewhere else.
  if (path_.isEmpty() || path_.contains('\0')) throw Exception(text());
  fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (errno == EEXIST) throw TFileNameTaken(text());
    throw Exception(text());
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    Remove();
    throw Exception(text());
  }
}

TImageFile::~TImageFile() {
  if (fd_ < 0) return;
  if (std::uncaught_exceptions() > uncaughtAtStart_) {
    Remove();
  } else {
    ::close(fd_);
  }
}

// Removes the name only while it is still this file: another program may have put its own file
// there meanwhile.
void TImageFile::Remove() noexcept {
  struct stat opened {}, named {};
  if (::fstat(fd_, &opened) == 0 && ::lstat(path_.constData(), &named) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
    ::unlink(path_.constData());
  }
  ::close(fd_);
  fd_ = -1;
}

void TImageFile::Write(const void* data, std::size_t size) {
  if (!WriteAll(fd_, data, size)) throw Exception(QStringLiteral("ストリームへの書き込みエラー"));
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
