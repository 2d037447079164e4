#pragma once

#include "Bitmap.h"
#include "TaskRunner.h"

#include <future>

namespace temirio {

class TWorkerPool;

// Converts the image's pixels to the format, in bands through `run`, into a new bottom-up image
// with the format's colour table (2, 16 or 256 entries at 1, 4 and 8 bits); an image already in
// the format stays as it is. Builds the nearest-colour index of the format first if there is
// none yet.
void SetPixelFormat(TBitmap& image, TPixelFormat format, const TTaskRunner& run);

// Builds the nearest-colour index that conversions to the format need, if it has none yet, with
// the cells shared out through `run`, and returns when it is ready. Formats without a colour
// search need none. A build that fails (out of memory) leaves none, and the next one tries again.
void PrepareColorMatching(TPixelFormat format, const TTaskRunner& run);

// The same on a worker, without waiting: a conversion that comes first waits for it. The future
// holds the build's failure, if any; it is invalid for a format that needs no index.
std::future<void> PrepareColorMatchingInBackground(TPixelFormat format, TWorkerPool& workers);

}  // namespace temirio
