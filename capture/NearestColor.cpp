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

constexpr std::size_t kSpareBytes = 256;

}  // namespace

// The cells in order, each mixed cell's record after the last. The spare bytes at the end are
// read, never used, by a lookup in a cell of kind 1 or 2 at the end (see Lookup).
TNearestColor::TNearestColor(const std::vector<TRGBQuad>& palette) : ownCells_(kCells) {
  std::uint8_t answers[kCellColors];
  for (unsigned cell = 0; cell < kCells; ++cell) {
    ownCells_[cell] = FillCell(palette, cell, answers) ? answers[0] : AppendRecord(answers, ownRecords_);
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
