/*
 * Turns one bitmap row into RGB bytes. The pixel format selects an expander, which walks the row
 * from the left and writes three bytes per pixel.
 */
#include "Rgb24.h"

#include "Bitmap.h"

#include <vector>

namespace temirio {
namespace {

void PutEntry(const std::vector<TRGBQuad>& table, unsigned index, std::uint8_t* rgb) {
  // An 8-bit pixel of 200 with a table of 16 entries gets the zeroed quad instead of a read past
  // the end.
  const TRGBQuad entry = index < table.size() ? table[index] : TRGBQuad{};
  rgb[0] = entry.red;
  rgb[1] = entry.green;
  rgb[2] = entry.blue;
}

// Rows of 1 and 4 bits hold their leftmost pixel in the high bits of each byte.
template <int kBits>
void ExpandIndexed(const std::uint8_t* row, int width, const std::vector<TRGBQuad>& table,
                   std::uint8_t* rgb) {
  constexpr int kPerByte = 8 / kBits;
  constexpr unsigned kMask = (1u << kBits) - 1;
  for (int x = 0; x < width; ++x, rgb += 3) {
    // With 1 bit per pixel, x = 10 reads byte 1 shifted right by 5; with 4 bits, x = 0 shifts by 4
    // and x = 1 by 0; with 8 bits the shift is 0.
    const int shift = (kPerByte - 1 - x % kPerByte) * kBits;
    PutEntry(table, (row[x / kPerByte] >> shift) & kMask, rgb);
  }
}

void Expand16(const std::uint8_t* row, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, rgb += 3) {
    // The low byte comes first; joining single bytes needs no alignment and no particular host
    // byte order.
    const unsigned pixel = row[2 * x] | (row[2 * x + 1] << 8);
    const unsigned red = pixel >> 11;
    const unsigned green = (pixel >> 5) & 0x3F;
    const unsigned blue = pixel & 0x1F;
    // Red 31 gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
    rgb[0] = static_cast<std::uint8_t>((red << 3) | (red >> 2));
    rgb[1] = static_cast<std::uint8_t>((green << 2) | (green >> 4));
    rgb[2] = static_cast<std::uint8_t>((blue << 3) | (blue >> 2));
  }
}

// BMP rows store blue first; the encoder wants red first.
template <int kBytesPerPixel>
void ExpandDirect(const std::uint8_t* row, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, rgb += 3, row += kBytesPerPixel) {
    rgb[0] = row[2];
    rgb[1] = row[1];
    rgb[2] = row[0];
  }
}

}  // namespace

void ExpandRowToRgb24(const TBitmap& bitmap, int y, std::uint8_t* rgb) {
  const std::uint8_t* row = bitmap.ScanLine(y);
  const int width = bitmap.Width();
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit: ExpandIndexed<1>(row, width, bitmap.ColorTable(), rgb); return;
    case TPixelFormat::pf4bit: ExpandIndexed<4>(row, width, bitmap.ColorTable(), rgb); return;
    case TPixelFormat::pf8bit: ExpandIndexed<8>(row, width, bitmap.ColorTable(), rgb); return;
    case TPixelFormat::pf16bit: Expand16(row, width, rgb); return;
    case TPixelFormat::pf24bit: ExpandDirect<3>(row, width, rgb); return;
    case TPixelFormat::pf32bit:
    // Both formats advance four bytes per pixel.
    case TPixelFormat::pfDevice: ExpandDirect<4>(row, width, rgb); return;
  }
}

}  // namespace temirio
