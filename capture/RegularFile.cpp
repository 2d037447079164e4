/*
 * Classifies what a path leads to and reads a regular file whole. ReadRegularFile asks PathKind
 * about the name first, so that a FIFO or device found there is refused unopened, then asks the
 * same of the open descriptor before reading.
 */
#include "RegularFile.h"

#include "Exception.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temirio {

TPathKind PathKind(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    // Other stat failures, such as a parent folder without search permission, count as Missing
    // too.
    return errno == ELOOP ? TPathKind::Other : TPathKind::Missing;
  }
  if (S_ISREG(info.st_mode)) return TPathKind::RegularFile;
  if (S_ISDIR(info.st_mode)) return TPathKind::Folder;
  return TPathKind::Other;
}

QString NotARegularFileMessage(const QString& path) {
  return QStringLiteral("%1 は通常のファイルではありません").arg(QFileInfo(path).absoluteFilePath());
}

QByteArray ReadRegularFile(const QString& path) {
  switch (PathKind(path)) {
    case TPathKind::Missing:
    case TPathKind::Folder: return QByteArray();
    case TPathKind::Other: throw Exception(NotARegularFileMessage(path));
    case TPathKind::RegularFile: break;
  }
  // Checked again on the opened file: the name may have changed hands in between. O_NONBLOCK
  // keeps a FIFO put there meanwhile from holding the open.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) throw Exception(NotARegularFileMessage(path));
    return QByteArray();
  }
  QFile file;
  struct stat info {};
  // fstat looks at the descriptor, not the name. A folder that arrived since the first check
  // throws here instead of giving no bytes.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw Exception(NotARegularFileMessage(path));
  }
  // From success on, the QFile closes the descriptor.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QByteArray();
  }
  return file.readAll();
}

}  // namespace temirio
