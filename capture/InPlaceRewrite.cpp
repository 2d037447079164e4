#include "InPlaceRewrite.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace temirio {
namespace {

// Comment lines, which any INI reader passes over.
constexpr char kUnfinishedLine[] = "; temirio: unfinished save\n";
constexpr char kSavedTag[] = "; temirio: saved ";

struct Copy {
  qsizetype offset;
  qsizetype length;
};

QByteArray Digest(QByteArrayView bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray SavedLine(qsizetype offset, qsizetype length, const QByteArray& digest) {
  return kSavedTag + QByteArray::number(offset) + ' ' + QByteArray::number(length) + ' ' +
         digest + '\n';
}

// The copy that a whole closing line, the file's last line, vouches for.
std::optional<Copy> WholeCopy(const QByteArray& bytes) {
  if (!bytes.endsWith('\n')) return std::nullopt;
  const qsizetype lineStart = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
  const QByteArray line = bytes.mid(lineStart);
  if (!line.startsWith(kSavedTag)) return std::nullopt;
  const QList<QByteArray> fields = line.mid(sizeof kSavedTag - 1).chopped(1).split(' ');
  if (fields.size() != 3) return std::nullopt;
  bool offsetOk = false;
  bool lengthOk = false;
  const qsizetype offset = fields[0].toLongLong(&offsetOk);
  const qsizetype length = fields[1].toLongLong(&lengthOk);
  // The copy ends with the line feed before the closing line.
  if (!offsetOk || !lengthOk || offset < length || length < 0 ||
      offset + length + 1 != lineStart || bytes[offset + length] != '\n') {
    return std::nullopt;
  }
  if (Digest(QByteArrayView(bytes).sliced(offset, length)) != fields[2]) return std::nullopt;
  return Copy{offset, length};
}

// Where the first whole line "; temirio: unfinished save" begins, or -1.
qsizetype UnfinishedLineAt(const QByteArray& bytes) {
  for (qsizetype at = bytes.indexOf(kUnfinishedLine); at >= 0;
       at = bytes.indexOf(kUnfinishedLine, at + 1)) {
    if (at == 0 || bytes[at - 1] == '\n') return at;
  }
  return -1;
}

bool WriteAllAt(int fd, QByteArrayView bytes, qsizetype offset) {
  while (!bytes.isEmpty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), static_cast<std::size_t>(bytes.size()),
                                     static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.sliced(written);
    offset += written;
  }
  return true;
}

std::optional<QByteArray> ReadAll(int fd) {
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

bool CutTo(int fd, qsizetype length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0 && ::fsync(fd) == 0;
}

// Steps 2 and 3: the contents at the start, then the file cut to them.
bool PlaceAtStart(int fd, QByteArrayView contents) {
  return WriteAllAt(fd, contents, 0) && ::fsync(fd) == 0 && CutTo(fd, contents.size());
}

// Brings a file that an earlier save left unfinished back to the contents it reads as; the
// length of the file then.
std::optional<qsizetype> Settle(int fd, const QByteArray& bytes) {
  if (const std::optional<Copy> copy = WholeCopy(bytes)) {
    if (!PlaceAtStart(fd, QByteArrayView(bytes).sliced(copy->offset, copy->length))) {
      return std::nullopt;
    }
    return copy->length;
  }
  if (const qsizetype at = UnfinishedLineAt(bytes); at >= 0) {
    if (!CutTo(fd, at)) return std::nullopt;
    return at;
  }
  return bytes.size();
}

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

}  // namespace

TRewriteState RewriteState(const QByteArray& bytes) {
  if (WholeCopy(bytes)) return TRewriteState::CopyWhole;
  if (UnfinishedLineAt(bytes) >= 0) return TRewriteState::CopyUnfinished;
  return TRewriteState::Finished;
}

QByteArray SettledContents(const QByteArray& bytes) {
  if (const std::optional<Copy> copy = WholeCopy(bytes)) return bytes.mid(copy->offset, copy->length);
  if (const qsizetype at = UnfinishedLineAt(bytes); at >= 0) return bytes.left(at);
  return bytes;
}

bool RewriteInPlace(const QString& path, const QByteArray& contents) {
  Descriptor file(::open(QFile::encodeName(path).constData(),
                               O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) return false;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  const std::optional<QByteArray> bytes = ReadAll(file.Get());
  if (!bytes) return false;
  const std::optional<qsizetype> length = Settle(file.Get(), *bytes);
  if (!length) return false;
  const QByteArray settled = SettledContents(*bytes);

  // Step 1. The unfinished line begins a line of its own, and the copy starts where writing the
  // new contents at the start cannot reach it.
  QByteArray copy;
  const bool endsLine = settled.isEmpty() || settled.endsWith('\n');
  if (!endsLine) copy += '\n';
  copy += kUnfinishedLine;
  const qsizetype offset = std::max(*length + copy.size(), contents.size());
  copy += QByteArray(offset - *length - copy.size(), '\n');
  copy += contents;
  copy += '\n';
  copy += SavedLine(offset, contents.size(), Digest(contents));
  if (!WriteAllAt(file.Get(), copy, *length) || ::fsync(file.Get()) != 0) {
    const int error = errno;
    // What was appended is read past anyway; the old length is only tidier, so its failure
    // changes nothing.
    [[maybe_unused]] const int tidied = ::ftruncate(file.Get(), static_cast<off_t>(*length));
    errno = error;
    return false;
  }
  // Steps 2 and 3.
  return PlaceAtStart(file.Get(), contents) && file.Close();
}

}  // namespace temirio
