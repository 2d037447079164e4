#include "NearestColor.h"

#include <algorithm>
#include <limits>

namespace temirio {
namespace {

constexpr int Square(int v) { return v * v; }

// Squared distance from c to the nearest and to the farthest value of [low, low + 7].
constexpr int NearSquare(int c, int low) {
  return c < low ? Square(low - c) : c > low + 7 ? Square(c - low - 7) : 0;
}
constexpr int FarSquare(int c, int low) { return Square(std::max(c - low, low + 7 - c)); }

// The cells of one band of the build: the records of its mixed cells, in cell order.
struct TCellBand {
  std::vector<std::uint8_t> records;
  std::vector<std::uint64_t> entries;  // as the cell table's, with offsets within the band
};

constexpr int kCellBands = 64;
constexpr std::size_t kSpareBytes = 256;

}  // namespace

// Each band fills its own cells into its own records; the records are then laid end to end in
// band order, so the index is the same however the bands were shared out. The spare bytes at
// the end are read, never used, by a lookup in a cell of kind 1 or 2 at the end (see Lookup).
TNearestColor::TNearestColor(const std::vector<TRGBQuad>& palette, const TTaskRunner& run)
    : ownCells_(kCells) {
  constexpr int kCellsPerBand = kCells / kCellBands;
  std::vector<TCellBand> bands(kCellBands);
  run(kCellBands, [&](int index) {
    TCellBand& band = bands[index];
    band.entries.resize(kCellsPerBand);
    std::uint8_t answers[kCellColors];
    for (int i = 0; i < kCellsPerBand; ++i) {
      const auto cell = static_cast<unsigned>(index * kCellsPerBand + i);
      band.entries[i] =
          FillCell(palette, cell, answers) ? answers[0] : AppendRecord(answers, band.records);
    }
  });
  std::size_t total = 0;
  for (const TCellBand& band : bands) total += band.records.size();
  ownRecords_.reserve(total + kSpareBytes);
  for (int index = 0; index < kCellBands; ++index) {
    const std::uint64_t offset = std::uint64_t{ownRecords_.size()} << kOffsetShift;
    const TCellBand& band = bands[index];
    for (int i = 0; i < kCellsPerBand; ++i) {
      const std::uint64_t entry = band.entries[i];
      ownCells_[index * kCellsPerBand + i] = entry >> kKindShift == 0 ? entry : entry + offset;
    }
    ownRecords_.insert(ownRecords_.end(), band.records.begin(), band.records.end());
  }
  ownRecords_.resize(ownRecords_.size() + kSpareBytes);
  cells_ = ownCells_.data();
  records_ = ownRecords_;
}

// The fewest bits per colour that tell the cell's answers apart, of 1, 2, 4 and 8: a code of 8
// bits is the answer itself.
std::uint64_t TNearestColor::AppendRecord(const std::uint8_t* answers,
                                          std::vector<std::uint8_t>& out) {
  bool present[256] = {};
  std::uint8_t distinct[256];
  int distinctCount = 0;
  for (std::size_t i = 0; i < kCellColors; ++i) {
    if (!present[answers[i]]) {
      present[answers[i]] = true;
      distinct[distinctCount++] = answers[i];
    }
  }
  const std::uint64_t kind =
      distinctCount <= 2 ? 1 : distinctCount <= 4 ? 2 : distinctCount <= 16 ? 3 : 4;
  std::uint64_t entry = kind << kKindShift | std::uint64_t{out.size()} << kOffsetShift;
  if (kind == 4) {
    out.insert(out.end(), answers, answers + kCellColors);
    for (int index = 0; index < 256; ++index) out.push_back(static_cast<std::uint8_t>(index));
    return entry;
  }
  const unsigned widthLog = static_cast<unsigned>(kind) - 1;
  const std::size_t codeBytes = (kCellColors << widthLog) / 8;
  std::uint8_t codeOf[256] = {};
  for (int code = 0; code < distinctCount; ++code) {
    codeOf[distinct[code]] = static_cast<std::uint8_t>(code);
  }
  const std::size_t start = out.size();
  out.resize(start + codeBytes + (kind == 3 ? 16 : 0), 0);
  std::uint8_t* codes = out.data() + start;
  for (unsigned in = 0; in < kCellColors; ++in) {
    const unsigned position = in << widthLog;
    codes[position >> 3] =
        static_cast<std::uint8_t>(codes[position >> 3] | (codeOf[answers[in]] << (position & 7u)));
  }
  // Unused codes repeat the first answer; no colour refers to them.
  for (int code = 0; code < (kind == 3 ? 16 : 4); ++code) {
    const std::uint8_t answer = distinct[code < distinctCount ? code : 0];
    if (kind == 3) {
      codes[codeBytes + code] = answer;
    } else {
      entry |= std::uint64_t{answer} << (8 * code);
    }
  }
  return entry;
}

// Only entries whose nearest point of the cell is no farther than the farthest point of the
// cell from some entry can win anywhere in the cell: the winner for a colour x is at most as far
// from x as that entry, which is at most its far bound. Every entry tied with the winner
// passes the same test, so keeping the candidates in index order keeps the lowest-index rule.
bool TNearestColor::FillCell(const std::vector<TRGBQuad>& palette, unsigned cell,
                             std::uint8_t* out) {
  const int lowRed = static_cast<int>((cell >> 10) & 31) * 8;
  const int lowGreen = static_cast<int>((cell >> 5) & 31) * 8;
  const int lowBlue = static_cast<int>(cell & 31) * 8;

  int bound = std::numeric_limits<int>::max();
  for (const TRGBQuad& p : palette) {
    bound = std::min(bound, FarSquare(p.red, lowRed) + FarSquare(p.green, lowGreen) +
                                FarSquare(p.blue, lowBlue));
  }
  std::uint8_t candidates[256];
  int candidateCount = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const TRGBQuad& p = palette[i];
    if (NearSquare(p.red, lowRed) + NearSquare(p.green, lowGreen) + NearSquare(p.blue, lowBlue) <=
        bound) {
      candidates[candidateCount++] = static_cast<std::uint8_t>(i);
    }
  }

  const std::uint8_t* const first = out;
  for (int r = lowRed; r < lowRed + 8; ++r) {
    for (int g = lowGreen; g < lowGreen + 8; ++g) {
      for (int b = lowBlue; b < lowBlue + 8; ++b) {
        int best = std::numeric_limits<int>::max();
        std::uint8_t bestIndex = candidates[0];
        for (int c = 0; c < candidateCount; ++c) {
          const TRGBQuad& p = palette[candidates[c]];
          const int d = Square(p.red - r) + Square(p.green - g) + Square(p.blue - b);
          if (d < best) {
            best = d;
            bestIndex = candidates[c];
          }
        }
        *out++ = bestIndex;
      }
    }
  }
  return std::all_of(first, first + kCellColors, [&](std::uint8_t a) { return a == first[0]; });
}

}  // namespace temirio
