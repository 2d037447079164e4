#include "Bitmap.h"

namespace temirio {

// Placeholder until the conversions land.
void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
}

}  // namespace temirio
