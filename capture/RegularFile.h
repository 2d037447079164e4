#pragma once

#include <QByteArray>
#include <QString>

namespace temirio {

// What a path names once its symbolic links are followed. A link that leads nowhere (its target
// does not exist) is Missing: writing the path makes its target. A loop of links is Other.
enum class TPathKind { Missing, RegularFile, Folder, Other };
TPathKind PathKind(const QString& path);

// "<full name> は通常のファイルではありません": a FIFO, a device, a socket or a loop of links in
// the place of a file that the program reads and writes whole.
QString NotARegularFileMessage(const QString& path);

// The whole contents of a regular file, read without ever blocking in open() or read(): anything
// else (a FIFO whose writer never comes, a device) is not opened at all, or is refused once
// opened, with NotARegularFileMessage. A missing file, a folder and a file that cannot be read
// give no bytes.
QByteArray ReadRegularFile(const QString& path);

}  // namespace temirio
