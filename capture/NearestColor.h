#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace temirio {

// Finds the palette entry nearest to a colour, exactly: the distance is the squared Euclidean
// distance in RGB, and of equally near entries the one with the lowest index wins.
//
// A search over 256 entries for each of two million pixels costs over a second, so every answer
// is looked up in an index made once, complete, when the matcher is built. The RGB cube is cut
// into 32 x 32 x 32 cells of 8 x 8 x 8 colours. A cell whose 512 colours all have the same
// answer (most cells away from the borders between entries) keeps that answer in its entry of
// a 256 KB cell table. Every other cell keeps the few answers it has and, for each of its 512
// colours, which of them, in 1, 2 or 4 bits; a cell with more than 16 answers keeps all 512 as
// bytes. Most mixed cells lie on the border between two entries, so for the 256-entry halftone
// palette the index takes about 1.3 MB rather than the 6.5 MB of 512 answers per mixed cell,
// and a capture touches less memory. Building searches, per cell, only the entries
// that can be nearest to some point of it (see FillCell).
//
// The fixed palettes' indexes are built with the program and kept in its read-only data
// (EmbeddedColorIndexes.h); a matcher over one reads them where they lie.
//
// Once built it is never written again, so any number of threads may look up at once.
class TNearestColor {
 public:
  static constexpr int kCells = 32 * 32 * 32;

  // Builds the index of the palette: at most 256 entries, at least one.
  explicit TNearestColor(const std::vector<TRGBQuad>& palette);

  // Looks up in an index built before, as Cells() and Records() gave it, without a copy: the
  // kCells entries (read as aligned 64-bit words) and the records must outlive the matcher.
  TNearestColor(const std::uint64_t* cells, std::span<const std::uint8_t> records)
      : cells_(cells), records_(records) {}

  // The built index is the matcher's own; a copy would point into the original.
  TNearestColor(const TNearestColor&) = delete;
  TNearestColor& operator=(const TNearestColor&) = delete;

  // The index as it is looked up in, to be kept and looked up in again.
  std::span<const std::uint64_t> Cells() const { return {cells_, kCells}; }
  std::span<const std::uint8_t> Records() const { return records_; }

  // Calls put(x, index) for each of the width BGRX pixels at bgrx (little-endian 0xXXRRGGBB
  // words). The table pointers live in registers here: the caller's byte stores could alias
  // anything, which would make the compiler reload them for every pixel of a lookup loop.
  template <typename Put>
  void MapRow(const std::uint8_t* bgrx, int width, Put put) const {
    const std::uint64_t* cells = cells_;
    const std::uint8_t* records = records_.data();
    // Screens are mostly runs of one colour (backgrounds, window faces): a pixel like the one
    // before it takes its answer without a lookup.
    std::uint32_t last = 0xFFFFFFFFu;  // no colour: the first pixel is looked up
    std::uint8_t lastAnswer = 0;
    for (int x = 0; x < width; ++x, bgrx += 4) {
      std::uint32_t color;
      std::memcpy(&color, bgrx, 4);
      color &= 0xFFFFFFu;
      if (color != last) {
        last = color;
        lastAnswer = Lookup(color, cells, records);
      }
      put(x, lastAnswer);
    }
  }

 private:
  // A cell's entry: its kind (bits 56 and up), the offset of its codes in records_ (bits 32 to
  // 55) and up to four answers (bits 0 to 31, the first lowest). A cell of one answer has kind
  // 0 and no codes. A cell of 2 or 4 answers has kind 1 or 2 and 1 or 2 bits per colour, which
  // choose among the answers in the entry, so that its lookup reads no more memory than that
  // of a cell of full answers. A cell of up to 16 answers has kind 3, 4 bits per colour and its
  // answers after the codes; one of more has kind 4, whose codes are the answers. Codes are in
  // colour order, lowest bits first.
  static constexpr int kKindShift = 56;
  static constexpr int kOffsetShift = 32;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 24) - 1;
  static constexpr std::size_t kCellColors = 512;

  // The top 5 bits of red, green and blue of 0xRRGGBB, and the 3 bits below them.
  static unsigned CellOf(std::uint32_t color) {
    return ((color >> 9) & 0x7C00u) | ((color >> 6) & 0x3E0u) | ((color >> 3) & 0x1Fu);
  }
  static unsigned InCellOf(std::uint32_t color) {
    return ((color >> 10) & 0x1C0u) | ((color >> 5) & 0x38u) | (color & 7u);
  }

  static std::uint8_t Lookup(std::uint32_t color, const std::uint64_t* cells,
                             const std::uint8_t* records) {
    const std::uint64_t entry = cells[CellOf(color)];
    const auto kind = static_cast<unsigned>(entry >> kKindShift);
    if (kind == 0) return static_cast<std::uint8_t>(entry);
    const std::uint8_t* codes = records + ((entry >> kOffsetShift) & kOffsetMask);
    const unsigned widthLog = kind - 1;
    const unsigned position = InCellOf(color) << widthLog;
    const unsigned mask = (1u << (1u << widthLog)) - 1;
    const unsigned code = (codes[position >> 3] >> (position & 7u)) & mask;
    // Both are read, and one chosen without a branch: the kinds mix unpredictably in a picture.
    const std::uint8_t fromTable = codes[(kCellColors / 8 << widthLog) + code];
    const auto fromEntry = static_cast<std::uint8_t>(entry >> (8 * (code & 3u)));
    return widthLog >= 2 ? fromTable : fromEntry;
  }

  // Appends the record of a mixed cell with these 512 answers to `out` and returns its entry,
  // whose offset counts from the start of `out`.
  static std::uint64_t AppendRecord(const std::uint8_t* answers, std::vector<std::uint8_t>& out);

  // Writes the cell's 512 answers in the palette to `out` and tells whether they are all the
  // same.
  static bool FillCell(const std::vector<TRGBQuad>& palette, unsigned cell, std::uint8_t* out);

  // A built index's own storage; empty in a matcher over an index built before.
  std::vector<std::uint64_t> ownCells_;
  std::vector<std::uint8_t> ownRecords_;
  const std::uint64_t* cells_;            // per cell, see kKindShift
  std::span<const std::uint8_t> records_;  // the mixed cells' codes, see kKindShift
};

}  // namespace temirio
