#pragma once

#include <QByteArray>
#include <QString>

namespace temirio {

// Replaces the whole contents of a regular file so that a crash, a power cut or a full disk
// leaves either the old or the new contents, never a cut-off or empty file. QSaveFile writes an
// unnamed file beside it, flushes it to the disk and renames it over the old file, whose
// permissions it keeps; a symbolic link stays a link and its target gets the contents (a link to
// a file that does not exist yet makes that file).
//
// Where no file can be made in the folder (a read-only folder) but the file itself is writable,
// it is rewritten in place instead (RewriteInPlace), which a kill at any moment also leaves
// reading as the old or the new contents.
//
// Throws NotARegularFileMessage for anything but a regular file or a missing one (a FIFO, a
// device, a folder, a loop of links), which is left as it is, and "%s に書き込めません" with the
// file's full name when the contents did not reach the file.
void ReplaceFileContents(const QString& fileName, const QByteArray& contents);

}  // namespace temirio
