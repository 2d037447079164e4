#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace temirio {

// The base of the capture file names: SavePath + "/" + SaveFileName, or SaveFileName alone when
// SavePath is empty. Nothing is removed or added, so a trailing "/" gives two in a row.
QString CaptureFileBase(const QString& savePath, const QString& saveFileName);

// The number after `current`, moved on past every number that a directory entry under `base`
// already holds with either extension, so that no earlier capture is replaced.
int NextCaptureNumber(int current, const QString& base,
                      const std::function<bool(const QString&)>& entryExists);

// The highest number that a folder's entry names carry after `stem` and before ".bmp" or ".jpg";
// 0 when none does. Numbers too large to count on from are not ours and are left out.
int HighestCaptureNumber(const QStringList& entryNames, const QString& stem);

// What the numbering asks of the file system.
struct TNumberingFileSystem {
  // The names of all entries of a folder, or nothing when it cannot be read.
  std::function<std::optional<QStringList>(const QString& folder)> listFolder;
  // Whether any entry has this name: a file, a folder, a link whether it leads anywhere or not.
  std::function<bool(const QString& path)> entryExists;
};

// The real file system; names that it cannot hold as written (a NUL in them) hold nothing.
TNumberingFileSystem RealNumberingFileSystem();

// Numbers the captures so that they never replace a file and sort in the order they were taken:
// a base's numbering goes on after the highest number already used under it. The folder is
// listed once, when a base is first used or changes; after that the numbers are counted on, each
// new name still checked, so that a capture in a folder of thousands lists nothing.
class TCaptureNumbering {
 public:
  explicit TCaptureNumbering(TNumberingFileSystem fileSystem = RealNumberingFileSystem());

  // The number of the next capture under `base`, after `current` (the captures of this run).
  int Next(int current, const QString& base);

 private:
  TNumberingFileSystem fileSystem_;
  // The base last listed, as a full name: a relative base changes with the current directory.
  std::optional<QString> listedBase_;
};

}  // namespace temirio
