#pragma once

#include "Bitmap.h"
#include "TaskRunner.h"

namespace temirio {

// Converts the image's pixels to the format, in bands through `run`, into a new bottom-up image
// with the format's colour table (2, 16 or 256 entries at 1, 4 and 8 bits); an image already in
// the format stays as it is. The nearest colours at 4 and 8 bits are looked up in the indexes
// built with the program (EmbeddedColorIndexes.h).
void SetPixelFormat(TBitmap& image, TPixelFormat format, const TTaskRunner& run);

}  // namespace temirio
