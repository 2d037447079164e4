#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <vector>

namespace temirio {

// Finds the palette entry nearest to a colour, exactly: the distance is the squared Euclidean
// distance in RGB, and of equally near entries the one with the lowest index wins.
//
// A search over 256 entries for each of two million pixels costs over a second, so answers are
// cached. The RGB cube is cut into 32 x 32 x 32 cells of 8 x 8 x 8 colours. The first colour
// that falls into a cell fills the answers for all 512 colours of that cell at once, searching
// only the entries that can be nearest to some point of the cell (see FillCell). Memory grows
// with the cells an image touches: a 64 KB cell index plus 512 bytes per filled cell, at most
// 16 MB once every cell has been seen. A screenshot touches a few hundred to a few thousand.
//
// Not thread-safe: Find fills the cache. Keep one per thread.
class TNearestColor {
 public:
  // At most 256 entries, at least one.
  explicit TNearestColor(std::vector<TRGBQuad> palette);

  std::uint8_t Find(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const unsigned cell = ((red >> 3u) << 10u) | ((green >> 3u) << 5u) | (blue >> 3u);
    const unsigned inCell = ((red & 7u) << 6u) | ((green & 7u) << 3u) | (blue & 7u);
    std::uint16_t block = cellBlock_[cell];
    if (block == kNoBlock) block = FillCell(cell);
    return answers_[static_cast<std::size_t>(block) * kCellColors + inCell];
  }

  const std::vector<TRGBQuad>& Palette() const { return palette_; }

 private:
  static constexpr std::uint16_t kNoBlock = 0xFFFF;
  static constexpr std::size_t kCellColors = 512;

  std::uint16_t FillCell(unsigned cell);

  std::vector<TRGBQuad> palette_;
  std::vector<std::uint16_t> cellBlock_;  // per cell: its block in answers_, or kNoBlock
  std::vector<std::uint8_t> answers_;     // filled cells, 512 palette indices each
};

}  // namespace temirio
