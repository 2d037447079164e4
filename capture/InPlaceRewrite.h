#pragma once

#include <QByteArray>
#include <QString>

namespace temirio {

// Rewrites a file where it is, for a folder that takes no new file, so that a kill -9 (or a power
// cut) at any moment leaves a file that reads as either the old or the new contents. Bytes are
// only ever appended or laid over bytes that no reading uses, and the file is cut short only once
// the new contents stand at its start:
//
//   1. A copy of the new contents is appended after a line "; temirio: unfinished save", starting
//      no earlier than the new contents' length, and closed by a line
//      "; temirio: saved <offset> <length> <SHA-256>". Until that line is whole, the file reads as
//      what stands before the first line: the old contents, untouched.
//   2. The new contents are written at the start. The closing line now tells that the copy at
//      <offset> is the contents, whatever mix of old and new the start holds.
//   3. The file is cut to the new contents' length.
//
// Each step is flushed to the disk before the next. A file left unfinished by an earlier kill is
// first brought back to what it reads as (steps 2 and 3 of that save, or cutting the unfinished
// copy away), so a save always starts from a file without either line.
//
// The room the copy needs is taken in step 1, which on a full disk fails before the old contents
// changed; the file is then cut back to its old length. False when the file cannot be opened for
// writing or a step failed (errno tells it).
bool RewriteInPlace(const QString& path, const QByteArray& contents);

// How a file's bytes stand after the steps above.
enum class TRewriteState { Finished, CopyUnfinished, CopyWhole };
TRewriteState RewriteState(const QByteArray& bytes);

// What a file's bytes read as: the whole file, or what its unfinished rewrite leaves standing.
QByteArray SettledContents(const QByteArray& bytes);

}  // namespace temirio
