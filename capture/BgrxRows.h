#pragma once

#include <cstdint>

namespace temirio {

class TBitmap;

// Row y of the bitmap as W pixels of blue, green, red and a 0 byte, the one form in which
// colour conversion, the JPEG encoder and the printout read an image of any depth. A row that
// already has 32 bits a pixel is returned as it is (its fourth byte as the image holds it);
// any other is expanded into `buffer`, 4 x W bytes, and `buffer` is returned. Indexed formats
// go through the colour table (an index past its end reads as black), 16 bits through the 5-6-5
// masks with each channel widened by repeating its high bits, so that full intensity stays 255.
const std::uint8_t* ExpandRowToBgrx(const TBitmap& bitmap, int y, std::uint8_t* buffer);

}  // namespace temirio
