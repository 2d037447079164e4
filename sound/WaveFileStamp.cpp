#include "WaveFileStamp.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace temirio {

std::optional<TWaveFileStamp> WaveFileStampOf(const QString& fileName) {
  struct stat info {};
  if (::stat(QFile::encodeName(fileName).constData(), &info) != 0) return std::nullopt;
  // Nanoseconds: a file rewritten within the same second or millisecond must still count as
  // changed.
  const std::int64_t modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  // The settings dialog can change the current folder, so a relative name is kept resolved.
  return TWaveFileStamp{QFileInfo(fileName).absoluteFilePath(),
                        static_cast<std::int64_t>(info.st_size), modified};
}

}  // namespace temirio
