#pragma once

#include "TaskRunner.h"

#include <QString>

#include <cstdint>

namespace temirio {

class TBitmap;
struct TJpegBuffer;

// Encodes the bitmap, expanded to 24 bits, as a baseline JFIF file at quality 90 (three YCbCr
// components whatever its depth) into `out`. An image without pixels encodes to nothing. Throws
// "JPEG エラー #%d" with libjpeg's message code. The bitmap itself is not changed. An image of
// several bands (JpegBandRows) has them encoded through `run`; an image of one band is one task
// of `run` too, so that the runner sees the end of every encoding.
void EncodeBitmapAsJpeg(const TBitmap& bitmap, TJpegBuffer& out, const TTaskRunner& run);

// The encoder's row source (TJpegRowSource) over the TBitmap that `context` points to: row y as
// the image holds it at 24 bits (for TJpegInput::Bgr) and 32 bits (TJpegInput::Bgrx), a row of
// any other depth expanded to blue, green, red and 0 in `buffer` (TJpegInput::Bgrx).
const std::uint8_t* BitmapJpegRow(const void* context, int y, std::uint8_t* buffer) noexcept;

// Creates the file, encodes the bitmap in memory and writes it in one go. An image without
// pixels gives an empty file; an encoding error leaves none. Throws TImageFile's errors or the
// encoder's.
void SaveJpegToFile(const TBitmap& bitmap, const QString& fileName, const TTaskRunner& run);

}  // namespace temirio
