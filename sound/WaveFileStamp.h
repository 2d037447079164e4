#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace temirio {

// What tells a wave file that is still the one read before from a file changed or replaced
// under the same name.
struct TWaveFileStamp {
  QString fileName;  // absolute
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  friend bool operator==(const TWaveFileStamp&, const TWaveFileStamp&) = default;
};

// The stamp of the file that `fileName` names now; none when it cannot be examined.
std::optional<TWaveFileStamp> WaveFileStampOf(const QString& fileName);

}  // namespace temirio
