#pragma once

#include "Bitmap.h"

namespace temirio {

// Builds the nearest-colour index that conversions to the format need, if it has none yet, on
// the capture workers, and returns when it is ready. Formats without a colour search need none.
void PrepareColorMatching(TPixelFormat format);

// The same on a worker, without waiting: a conversion that comes first waits for it.
void PrepareColorMatchingInBackground(TPixelFormat format);

}  // namespace temirio
