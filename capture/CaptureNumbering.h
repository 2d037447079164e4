#pragma once

#include <QString>
#include <functional>

namespace temirio {


// The base of the capture file names: SavePath + "/" + SaveFileName, or SaveFileName alone when
// SavePath is empty. Nothing is removed or added, so a trailing "/" gives two in a row.
QString CaptureFileBase(const QString& savePath, const QString& saveFileName);

// The number of the next capture: the one after `current`, moved on past every number whose file
// already exists under `base` with either extension, so that no earlier capture is replaced.
int NextCaptureNumber(int current, const QString& base,
                      const std::function<bool(const QString&)>& fileExists);

}  // namespace temirio
