#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace temirio {

// Finds the palette entry nearest to a colour, exactly: the distance is the squared Euclidean
// distance in RGB, and of equally near entries the one with the lowest index wins.
//
// A search over 256 entries for each of two million pixels costs over a second, so answers are
// cached. The RGB cube is cut into 32 x 32 x 32 cells of 8 x 8 x 8 colours. The first colour
// that falls into a cell fills the answers for all 512 colours of that cell at once, searching
// only the entries that can be nearest to some point of the cell (see FillCell). Memory grows
// with the cells an image touches: a 64 KB cell index plus 512 bytes per filled cell that has
// more than one answer, at most 16 MB once every cell has been seen. A screenshot touches a few
// hundred to a few thousand cells.
//
// Not thread-safe: Find fills the cache. Keep one per thread.
class TNearestColor {
 public:
  // At most 256 entries, at least one.
  explicit TNearestColor(std::vector<TRGBQuad> palette);

  std::uint8_t Find(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::uint8_t* answers = answers_.data();
    return Lookup((std::uint32_t{red} << 16) | (green << 8u) | blue, cellEntry_.data(), answers);
  }

  // Calls put(x, index) for each of the width BGRX pixels at bgrx (little-endian 0xXXRRGGBB
  // words). The table pointers live in registers here: the caller's byte stores could alias
  // anything, which would make the compiler reload them for every pixel of a Find loop.
  template <typename Put>
  void MapRow(const std::uint8_t* bgrx, int width, Put put) {
    const std::uint16_t* cells = cellEntry_.data();
    const std::uint8_t* answers = answers_.data();
    for (int x = 0; x < width; ++x, bgrx += 4) {
      std::uint32_t color;
      std::memcpy(&color, bgrx, 4);
      put(x, Lookup(color, cells, answers));
    }
  }

  const std::vector<TRGBQuad>& Palette() const { return palette_; }

 private:
  // A cell's entry: the block of its 512 answers in answers_; or, for a cell whose colours all
  // have the same answer (most cells away from the borders between entries), kSame plus that
  // answer, which saves the block and a memory access; or kUnknown before the cell is filled.
  static constexpr std::uint16_t kSame = 0x8000;
  static constexpr std::uint16_t kUnknown = 0xFFFF;
  static constexpr std::size_t kCellColors = 512;

  // The top 5 bits of red, green and blue of 0xRRGGBB, and the 3 bits below them.
  static unsigned CellOf(std::uint32_t color) {
    return ((color >> 9) & 0x7C00u) | ((color >> 6) & 0x3E0u) | ((color >> 3) & 0x1Fu);
  }
  static unsigned InCellOf(std::uint32_t color) {
    return ((color >> 10) & 0x1C0u) | ((color >> 5) & 0x38u) | (color & 7u);
  }

  std::uint8_t Lookup(std::uint32_t color, const std::uint16_t* cells, const std::uint8_t*& answers) {
    std::uint16_t entry = cells[CellOf(color)];
    if (entry >= kSame) [[unlikely]] {
      if (entry != kUnknown) return static_cast<std::uint8_t>(entry);
      entry = FillCell(CellOf(color));
      answers = answers_.data();
      if (entry >= kSame) return static_cast<std::uint8_t>(entry);
    }
    return answers[static_cast<std::size_t>(entry) * kCellColors + InCellOf(color)];
  }

  std::uint16_t FillCell(unsigned cell);

  std::vector<TRGBQuad> palette_;
  std::vector<std::uint16_t> cellEntry_;  // per cell, see kSame
  std::vector<std::uint8_t> answers_;     // filled cells, 512 palette indices each
};

}  // namespace temirio
