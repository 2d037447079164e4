#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace temirio {

// Runs task(0) to task(count - 1), in any order and on any threads, and returns when all are
// done.
using TTaskRunner = std::function<void(int count, const std::function<void(int)>& task)>;

// Finds the palette entry nearest to a colour, exactly: the distance is the squared Euclidean
// distance in RGB, and of equally near entries the one with the lowest index wins.
//
// A search over 256 entries for each of two million pixels costs over a second, so every answer
// is looked up in an index made once, complete, when the matcher is built. The RGB cube is cut
// into 32 x 32 x 32 cells of 8 x 8 x 8 colours. A cell whose 512 colours all have the same
// answer (most cells away from the borders between entries) keeps that answer in its entry of
// a 128 KB cell table. Every other cell keeps a record of its own: the few answers it has, and
// for each of its 512 colours which of them, in 1, 2 or 4 bits; a cell with more than 16
// answers keeps all 512 as bytes. Most mixed cells lie on the border between two entries, so
// for the 256-entry halftone palette the records take about 1 MB rather than 6.5 MB of full
// blocks, and a capture touches less memory. Building searches, per cell, only the entries
// that can be nearest to some point of it (see FillCell); the cells are shared out in bands
// through `run`.
//
// Once built it is never written again, so any number of threads may look up at once.
class TNearestColor {
 public:
  // At most 256 entries, at least one.
  explicit TNearestColor(std::vector<TRGBQuad> palette, const TTaskRunner& run = RunInOrder);

  std::uint8_t Find(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    return Lookup((std::uint32_t{red} << 16) | (green << 8u) | blue, cellEntry_.data(),
                  records_.data());
  }

  // Calls put(x, index) for each of the width BGRX pixels at bgrx (little-endian 0xXXRRGGBB
  // words). The table pointers live in registers here: the caller's byte stores could alias
  // anything, which would make the compiler reload them for every pixel of a Find loop.
  template <typename Put>
  void MapRow(const std::uint8_t* bgrx, int width, Put put) const {
    const std::uint32_t* cells = cellEntry_.data();
    const std::uint8_t* records = records_.data();
    for (int x = 0; x < width; ++x, bgrx += 4) {
      std::uint32_t color;
      std::memcpy(&color, bgrx, 4);
      put(x, Lookup(color, cells, records));
    }
  }

  const std::vector<TRGBQuad>& Palette() const { return palette_; }

  // The memory the index holds, for the benchmarks.
  std::size_t IndexBytes() const {
    return cellEntry_.size() * sizeof(cellEntry_[0]) + records_.size();
  }

  static void RunInOrder(int count, const std::function<void(int)>& task) {
    for (int i = 0; i < count; ++i) task(i);
  }

 private:
  // A cell's entry: kSame plus the answer of a cell whose colours all have it, which saves a
  // record and a memory access; otherwise the record's offset in records_ and, above it, the
  // log2 of the bits per colour (0 to 3). A record of 1, 2 or 4 bits starts with its 2, 4 or 16
  // answers, followed by the colours' codes, lowest bits first; one of 8 bits is the 512 answers.
  static constexpr std::uint32_t kSame = 0x80000000u;
  static constexpr int kWidthShift = 28;
  static constexpr std::uint32_t kOffsetMask = (1u << kWidthShift) - 1;
  static constexpr std::size_t kCellColors = 512;
  static constexpr int kCells = 32 * 32 * 32;

  // The top 5 bits of red, green and blue of 0xRRGGBB, and the 3 bits below them.
  static unsigned CellOf(std::uint32_t color) {
    return ((color >> 9) & 0x7C00u) | ((color >> 6) & 0x3E0u) | ((color >> 3) & 0x1Fu);
  }
  static unsigned InCellOf(std::uint32_t color) {
    return ((color >> 10) & 0x1C0u) | ((color >> 5) & 0x38u) | (color & 7u);
  }

  static std::uint8_t Lookup(std::uint32_t color, const std::uint32_t* cells,
                             const std::uint8_t* records) {
    const std::uint32_t entry = cells[CellOf(color)];
    if (entry >= kSame) return static_cast<std::uint8_t>(entry);
    const std::uint8_t* record = records + (entry & kOffsetMask);
    const unsigned widthLog = entry >> kWidthShift;
    const unsigned in = InCellOf(color);
    if (widthLog == 3) return record[in];
    const unsigned bits = 1u << widthLog;
    const unsigned position = in << widthLog;
    const unsigned codes = record[(1u << bits) + (position >> 3)];
    const unsigned code = (codes >> (position & 7u)) & ((1u << bits) - 1);
    return record[code];
  }

  // Appends the record of a mixed cell with these 512 answers to `out` and returns its entry,
  // whose offset counts from the start of `out`.
  static std::uint32_t AppendRecord(const std::uint8_t* answers, std::vector<std::uint8_t>& out);

  // Writes the cell's 512 answers to `out` and tells whether they are all the same.
  bool FillCell(unsigned cell, std::uint8_t* out) const;

  std::vector<TRGBQuad> palette_;
  std::vector<std::uint32_t> cellEntry_;  // per cell, see kSame
  std::vector<std::uint8_t> records_;     // the mixed cells' records, see kSame
};

}  // namespace temirio
