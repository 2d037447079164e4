#include "BmpFile.h"

#include "Bitmap.h"
#include "ImageFile.h"

namespace temirio {

// Placeholder until the BMP writer lands.
void SaveBitmapToFile(const TBitmap& bitmap, const QString& fileName) {
  TImageFile file(fileName);
  (void)bitmap;
}

}  // namespace temirio
