#pragma once

#include <QString>

namespace temirio {

class TBitmap;

// Writes the bitmap as a Windows BMP file (14-byte file header, 40-byte BITMAPINFOHEADER, masks
// at 16 bits, colour table at 1, 4 and 8 bits, rows bottom row first). An image without pixels
// gives an empty file. Errors are those of TImageFile.
void SaveBitmapToFile(const TBitmap& bitmap, const QString& fileName);

}  // namespace temirio
