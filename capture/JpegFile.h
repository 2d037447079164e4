#pragma once

#include <QString>

namespace temirio {

class TBitmap;

// Writes the bitmap as a baseline JFIF file at quality 90 (three YCbCr components whatever its
// depth), encoded in memory and written in one go. An image without pixels gives an empty file.
// Throws TImageFile's errors, or "JPEG エラー #%d" with libjpeg's message code, which leaves the
// file empty. The bitmap itself is not changed.
void SaveJpegToFile(const TBitmap& bitmap, const QString& fileName);

}  // namespace temirio
