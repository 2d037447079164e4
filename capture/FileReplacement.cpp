#include "FileReplacement.h"

#include "Exception.h"
#include "InPlaceRewrite.h"
#include "RegularFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace temirio {

void ReplaceFileContents(const QString& fileName, const QByteArray& contents) {
  const QString fullName = QFileInfo(fileName).absoluteFilePath();
  const TPathKind kind = PathKind(fileName);
  // QSaveFile would rename its file over a FIFO or a device that a link leads to, and over a
  // loop of links.
  if (kind != TPathKind::Missing && kind != TPathKind::RegularFile) {
    throw Exception(NotARegularFileMessage(fileName));
  }
  QSaveFile file(fileName);
  // Unbuffered: Qt 6.4's commit() does not count a failure of the flush it makes itself and
  // renames the cut-off file over the old one (a full disk emptied the settings). Each write
  // reaches the file system here, and its result is checked.
  if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (file.write(contents) == contents.size() && file.error() == QFileDevice::NoError &&
        file.commit()) {
      return;
    }
  } else if (kind == TPathKind::RegularFile) {
    // QSaveFile's own direct-write fallback empties the file before writing it: a kill in
    // between would lose every setting.
    if (RewriteInPlace(fileName, contents)) return;
  }
  throw Exception(QStringLiteral("%1 に書き込めません").arg(fullName));
}

}  // namespace temirio
