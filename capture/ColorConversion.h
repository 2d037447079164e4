#pragma once

#include "Bitmap.h"

#include <vector>

namespace temirio {

// The colour table a converted image of the format carries: 2, 16 or 256 entries at 1, 4 and 8
// bits, none otherwise.
const std::vector<TRGBQuad>& ColorTableOf(TPixelFormat format);

// Converts rows first to first + count - 1 of `source` into the same rows of `target`, an image
// of the same size in the target format, padding cleared. Bands of one image may be converted at
// the same time on different threads: each reads only the source and writes only its own rows.
// The nearest-colour index of the target format must be ready (PrepareColorMatching).
void ConvertRows(const TBitmap& source, TBitmap& target, int first, int count);

// Builds the nearest-colour index that conversions to the format need, if it has none yet, on
// the capture workers, and returns when it is ready. Formats without a colour search need none.
void PrepareColorMatching(TPixelFormat format);

// The same on a worker, without waiting: a conversion that comes first waits for it.
void PrepareColorMatchingInBackground(TPixelFormat format);

}  // namespace temirio
