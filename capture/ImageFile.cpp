#include "ImageFile.h"

#include "SystemErrorText.h"
#include "WriteAll.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace temirio {

TImageFileTestHooks imageFileTestHooks;

namespace {

// The folder that holds the entry `path` names: "." for a bare name, "/" for one in the root.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return path.left(slash);
}

QByteArray ProcFdPath(int fd) { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd); }

// O_TMPFILE fails so where the file system (or an old kernel, which reads it as O_DIRECTORY)
// has no unnamed files; any other error is the folder's own.
bool NoUnnamedFilesHere(int code) { return code == EOPNOTSUPP || code == EISDIR || code == EINVAL; }

// Errors of link() on file systems without hard links: rename without replacing is left.
bool NoHardLinksHere(int code) { return code == EPERM || code == EOPNOTSUPP || code == EMLINK; }

}  // namespace

QString FullFileName(const QString& fileName) {
  if (fileName.startsWith('/')) return fileName;
  return QDir::currentPath() + '/' + fileName;
}

TImageFile::TImageFile(const QString& fileName)
    : fileName_(fileName), path_(QFile::encodeName(fileName)) {
  // The system would take the name only up to a NUL and write somewhere else.
  if (path_.isEmpty() || path_.contains('\0')) throw Exception(CreationError(0));
  // The link at the end makes the name; asking first spares writing a file that cannot get it.
  struct stat entry {};
  if (::lstat(path_.constData(), &entry) == 0) throw TFileNameTaken(CreationError(EEXIST));
  if (errno != ENOENT) throw Exception(CreationError(errno));

  const QByteArray folder = FolderOf(path_);
  if (!imageFileTestHooks.withoutUnnamedFiles) {
    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && !NoUnnamedFilesHere(errno)) throw Exception(CreationError(errno));
    // Without /proc, an unprivileged process has no way to link the file: use a named one.
    if (fd_ >= 0 && ::access(ProcFdPath(fd_).constData(), F_OK) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      const QByteArray suffix =
          QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
      temporary_ = folder + "/.temirio-" + suffix + ".tmp";
      fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0666);
      if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
        const int code = errno;
        temporary_.clear();
        throw Exception(CreationError(code));
      }
    }
  }
  Step("opened");
}

TImageFile::~TImageFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
}

QString TImageFile::CreationError(int code) const {
  // A NUL would end the text of the error box; the user sees where it is instead.
  QString shown = FullFileName(fileName_);
  shown.replace(QChar(u'\0'), QChar(u'\u2400'));
  const QString message = QStringLiteral("ファイル %1 を作成できません").arg(shown);
  return code == 0 ? message : WithSystemError(message, code);
}

void TImageFile::ThrowLinkError(int code) const {
  if (code == EEXIST) throw TFileNameTaken(CreationError(code));
  throw Exception(CreationError(code));
}

void TImageFile::ThrowWriteError(int code) {
  const QString message = QStringLiteral("ストリームへの書き込みエラー");
  throw Exception(code == 0 ? message : WithSystemError(message, code));
}

void TImageFile::Step(const char* what) const {
  if (imageFileTestHooks.step) imageFileTestHooks.step(what);
}

void TImageFile::Write(const void* data, std::size_t size) {
  errno = 0;
  if (!WriteAll(fd_, data, size)) ThrowWriteError(errno);
  Step("wrote");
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
    errno = 0;
    ssize_t written = ::writev(fd_, parts.data() + first, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ThrowWriteError(errno);
    Step("wrote");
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

void TImageFile::Commit() {
  if (fd_ < 0 && temporary_.isEmpty()) return;
  if (temporary_.isEmpty()) {
    LinkUnnamed();
  } else {
    LinkTemporary();
  }
}

void TImageFile::LinkUnnamed() {
  // Linking the descriptor itself (AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH; its /proc link,
  // which the constructor made sure of, needs nothing.
  if (::linkat(AT_FDCWD, ProcFdPath(fd_).constData(), AT_FDCWD, path_.constData(),
               AT_SYMLINK_FOLLOW) != 0) {
    ThrowLinkError(errno);
  }
  Step("linked");
  struct stat linked {};
  const bool known = ::fstat(fd_, &linked) == 0;
  const int closed = ::close(fd_);
  const int code = errno;
  fd_ = -1;
  if (closed != 0) {
    // The bytes may not all be there (NFS reports so at close): the name goes, while it still
    // is this file.
    struct stat named {};
    if (known && ::lstat(path_.constData(), &named) == 0 && named.st_dev == linked.st_dev &&
        named.st_ino == linked.st_ino) {
      ::unlink(path_.constData());
    }
    ThrowWriteError(code);
  }
  Step("closed");
}

void TImageFile::LinkTemporary() {
  if (fd_ >= 0) {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) ThrowWriteError(errno);
    Step("closed");
  }
  if (::link(temporary_.constData(), path_.constData()) == 0) {
    Step("linked");
    ::unlink(temporary_.constData());
    temporary_.clear();
    Step("removed the temporary name");
    return;
  }
  if (!NoHardLinksHere(errno)) ThrowLinkError(errno);
  if (::renameat2(AT_FDCWD, temporary_.constData(), AT_FDCWD, path_.constData(),
                  RENAME_NOREPLACE) != 0) {
    ThrowLinkError(errno);
  }
  temporary_.clear();
  Step("renamed");
}

}  // namespace temirio
