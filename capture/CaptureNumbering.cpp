#include "CaptureNumbering.h"

#include "ImageFile.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <memory>
#include <dirent.h>
#include <sys/stat.h>

namespace temirio {
namespace {

const QString kExtensions[] = {QStringLiteral(".bmp"), QStringLiteral(".jpg")};

// The number of `name` when it is stem + decimal digits + an extension of ours.
std::optional<int> NumberOf(const QString& name, const QString& stem) {
  if (!name.startsWith(stem)) return std::nullopt;
  for (const QString& extension : kExtensions) {
    if (!name.endsWith(extension) || name.size() <= stem.size() + extension.size()) continue;
    const QStringView digits =
        QStringView(name).sliced(stem.size(), name.size() - stem.size() - extension.size());
    if (!std::all_of(digits.begin(), digits.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; })) {
      return std::nullopt;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok || number == INT_MAX) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::optional<QStringList> ListFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (path.contains('\0')) return std::nullopt;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(path.isEmpty() ? "." : path.constData()));
  if (!dir) return std::nullopt;
  QStringList names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.append(QFile::decodeName(name));
  }
  return names;
}

// lstat, so that a link counts as the entry it is, not as what it leads to.
bool EntryExists(const QString& name) {
  const QByteArray path = QFile::encodeName(name);
  struct stat info {};
  return !path.contains('\0') && ::lstat(path.constData(), &info) == 0;
}

}  // namespace

QString CaptureFileBase(const QString& savePath, const QString& saveFileName) {
  if (savePath.isEmpty()) return saveFileName;
  return savePath + '/' + saveFileName;
}

int NextCaptureNumber(int current, const QString& base,
                      const std::function<bool(const QString&)>& entryExists) {
  const auto taken = [&](int number) {
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const QString& ext) {
      return entryExists(base + QString::number(number) + ext);
    });
  };
  // The last number is handed out even when taken, after itself too: its file then cannot be
  // made, which the capture reports.
  if (current == INT_MAX) return INT_MAX;
  int number = current + 1;
  while (number < INT_MAX && taken(number)) ++number;
  return number;
}

int HighestCaptureNumber(const QStringList& entryNames, const QString& stem) {
  int highest = 0;
  for (const QString& name : entryNames) highest = std::max(highest, NumberOf(name, stem).value_or(0));
  return highest;
}

TNumberingFileSystem RealNumberingFileSystem() { return {ListFolder, EntryExists}; }

TCaptureNumbering::TCaptureNumbering(TNumberingFileSystem fileSystem)
    : fileSystem_(std::move(fileSystem)) {}

int TCaptureNumbering::Next(int current, const QString& base) {
  const QString fullBase = FullFileName(base);
  if (listedBase_ != fullBase) {
    const qsizetype slash = fullBase.lastIndexOf('/');
    const std::optional<QStringList> names = fileSystem_.listFolder(fullBase.left(slash + 1));
    if (names) current = std::max(current, HighestCaptureNumber(*names, fullBase.sliced(slash + 1)));
    // A folder that cannot be read yet (missing, say) is listed again at the next capture.
    listedBase_ = names ? std::optional(fullBase) : std::nullopt;
  }
  return NextCaptureNumber(current, base, fileSystem_.entryExists);
}

}  // namespace temirio
