/*
 * Turns one bitmap row of any depth into 4-byte pixels, with the pixel format choosing the
 * unpacking loop. Indexed rows get each colour through PutEntry, while 16-bit and 24-bit rows
 * carry their colours in the row itself. No state is kept between calls, and the caller supplies
 * the buffer.
 */
#include "BgrxRows.h"

#include "Bitmap.h"

#include <vector>

namespace temirio {
namespace {

// The one place a colour-table entry becomes a pixel.
void PutEntry(const std::vector<TRGBQuad>& table, unsigned index, std::uint8_t* bgrx) {
  const TRGBQuad entry = index < table.size() ? table[index] : TRGBQuad{};
  bgrx[0] = entry.blue;
  bgrx[1] = entry.green;
  bgrx[2] = entry.red;
  bgrx[3] = 0;
}

// Rows of 1 and 4 bits hold their leftmost pixel in the high bits of each byte.
template <int kBits>
void ExpandIndexed(const std::uint8_t* row, int width, const std::vector<TRGBQuad>& table,
                   std::uint8_t* bgrx) {
  constexpr int kPerByte = 8 / kBits;
  constexpr unsigned kMask = (1u << kBits) - 1;
  for (int x = 0; x < width; ++x, bgrx += 4) {
    // At 4 bits, pixel 0 shifts by 4 and pixel 1 by 0; at 8 bits the shift is always 0.
    const int shift = (kPerByte - 1 - x % kPerByte) * kBits;
    PutEntry(table, (row[x / kPerByte] >> shift) & kMask, bgrx);
  }
}

// The top bits refill the low bits the shift empties: 16 becomes 128 | 4 = 132.
constexpr std::uint8_t Widen5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
constexpr std::uint8_t Widen6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

void Expand16(const std::uint8_t* row, int width, std::uint8_t* bgrx) {
  for (int x = 0; x < width; ++x, row += 2, bgrx += 4) {
    // Joined byte by byte, low byte first, so the row's alignment and the host's byte order don't
    // matter.
    const unsigned word = row[0] | (row[1] << 8u);
    bgrx[0] = Widen5(word & 31u);
    bgrx[1] = Widen6((word >> 5) & 63u);
    bgrx[2] = Widen5(word >> 11);
    bgrx[3] = 0;
  }
}

void Expand24(const std::uint8_t* row, int width, std::uint8_t* bgrx) {
  for (int x = 0; x < width; ++x, row += 3, bgrx += 4) {
    bgrx[0] = row[0];
    bgrx[1] = row[1];
    bgrx[2] = row[2];
    bgrx[3] = 0;
  }
}

}  // namespace

const std::uint8_t* ExpandRowToBgrx(const TBitmap& bitmap, int y, std::uint8_t* buffer) {
  const std::uint8_t* row = bitmap.ScanLine(y);
  const int width = bitmap.Width();
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit: ExpandIndexed<1>(row, width, bitmap.ColorTable(), buffer); break;
    case TPixelFormat::pf4bit: ExpandIndexed<4>(row, width, bitmap.ColorTable(), buffer); break;
    case TPixelFormat::pf8bit: ExpandIndexed<8>(row, width, bitmap.ColorTable(), buffer); break;
    case TPixelFormat::pf16bit: Expand16(row, width, buffer); break;
    case TPixelFormat::pf24bit: Expand24(row, width, buffer); break;
    // The buffer stays unwritten here, so callers must read through the returned pointer, which is
    // valid only as long as the bitmap's pixels.
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice: return row;
  }
  return buffer;
}

}  // namespace temirio
