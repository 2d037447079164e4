#pragma once

#include <QByteArray>
#include <QString>

namespace temirio {

// Replaces the whole contents of a file so that a crash, a power cut or a full disk leaves
// either the old or the new contents, never a cut-off or empty file: the bytes go to a
// temporary file beside it ("<name>.XXXXXX.tmp"), are flushed to the disk and only then renamed
// over the old file, whose permissions the new one keeps. Temporary files of earlier writes that
// were killed before their rename are removed on the way.
//
// Where no file can be made in the folder (a read-only folder) but the file itself is writable,
// it is rewritten in place instead (room reserved first, written, flushed to the disk).
//
// Throws "%s に書き込めません" with the file's full name when the contents did not reach the file.
void ReplaceFileContents(const QString& fileName, const QByteArray& contents);

}  // namespace temirio
