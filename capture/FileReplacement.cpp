#include "FileReplacement.h"

#include "Exception.h"
#include "WriteAll.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace temirio {
namespace {

constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kRandomLength = 6;  // the XXXXXX of mkstemps

// A file descriptor, closed when it goes; Close() reports what the close found.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

bool WriteAllOf(int fd, const QByteArray& bytes) {
  return WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool IsTemporaryName(const QByteArray& entry, const QByteArray& base) {
  const qsizetype suffixLength = static_cast<qsizetype>(sizeof kTemporarySuffix - 1);
  if (entry.size() != base.size() + 1 + kRandomLength + suffixLength) return false;
  if (!entry.startsWith(base + '.') || !entry.endsWith(kTemporarySuffix)) return false;
  for (qsizetype i = base.size() + 1; i < base.size() + 1 + kRandomLength; ++i) {
    const char c = entry[i];
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

// A write killed between making its temporary file and the rename leaves the file behind.
void RemoveLeftoverTemporaries(const QByteArray& folder, const QByteArray& base) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.constData()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    const QByteArray name(entry->d_name);
    if (!IsTemporaryName(name, base)) continue;
    struct stat info {};
    if (::fstatat(dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ::unlinkat(dirfd(listing.get()), entry->d_name, 0);
    }
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Rewrites the file where it is, for a folder that takes no new file. The room for the new
// contents is reserved first, so that a full disk refuses the write before a byte changed.
bool RewriteInPlace(const QByteArray& path, const QByteArray& contents) {
  Descriptor file(::open(path.constData(), O_WRONLY | O_CLOEXEC));
  if (file.Get() < 0) return false;
  if (!contents.isEmpty()) {
    const int reserved = ::posix_fallocate(file.Get(), 0, static_cast<off_t>(contents.size()));
    // A file system that cannot reserve room is written all the same.
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL && reserved != ENOSYS) {
      return false;
    }
  }
  return WriteAllOf(file.Get(), contents) &&
         ::ftruncate(file.Get(), static_cast<off_t>(contents.size())) == 0 &&
         ::fsync(file.Get()) == 0 && file.Close();
}

}  // namespace

void ReplaceFileContents(const QString& fileName, const QByteArray& contents) {
  const QFileInfo info(fileName);
  const QString fullName = info.absoluteFilePath();
  const auto refused = [&] {
    return Exception(QStringLiteral("%1 に書き込めません").arg(fullName));
  };
  // A symbolic link stays a link: the file it points to gets the new contents.
  const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : fullName;
  const QByteArray path = QFile::encodeName(target);
  const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
  const QByteArray base = QFile::encodeName(QFileInfo(target).fileName());

  struct stat old {};
  const bool exists = ::stat(path.constData(), &old) == 0;
  if (exists && (S_ISDIR(old.st_mode) || ::access(path.constData(), W_OK) != 0)) throw refused();

  RemoveLeftoverTemporaries(folder, base);
  QByteArray temporary = folder + '/' + base + '.' + QByteArray(kRandomLength, 'X') +
                         kTemporarySuffix;
  Descriptor file(::mkostemps(temporary.data(), static_cast<int>(sizeof kTemporarySuffix - 1),
                              O_CLOEXEC));
  if (file.Get() < 0) {
    if (exists && RewriteInPlace(path, contents)) return;
    throw refused();
  }
  // Removes the temporary file unless the rename took it.
  const auto removeTemporary = [&](const QByteArray* name) { ::unlink(name->constData()); };
  std::unique_ptr<const QByteArray, decltype(removeTemporary)> cleanup(&temporary,
                                                                        removeTemporary);
  // A file system without permissions (vfat) refuses the mode, which is no reason to refuse
  // the write.
  ::fchmod(file.Get(), exists ? (old.st_mode & 07777) : NewFileMode());
  if (!WriteAllOf(file.Get(), contents) || ::fsync(file.Get()) != 0 || !file.Close() ||
      ::rename(temporary.constData(), path.constData()) != 0) {
    throw refused();
  }
  cleanup.release();
  // The rename itself reaches the disk with the folder's own flush.
  Descriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() >= 0) ::fsync(directory.Get());
}

}  // namespace temirio
