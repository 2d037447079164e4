#pragma once

#include <cstdint>

namespace temirio {

class TBitmap;

// Writes row y of the bitmap as W pixels of red, green, blue bytes into `rgb` (3 x W bytes), the
// form in which the JPEG encoder takes its input. Indexed formats go through the colour table
// (an index past its end reads as black), 16 bits through the 5-6-5 masks with each channel
// widened by repeating its high bits, so that full intensity stays 255; 32 bits lose the fourth
// byte.
void ExpandRowToRgb24(const TBitmap& bitmap, int y, std::uint8_t* rgb);

}  // namespace temirio
