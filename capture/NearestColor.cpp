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

}  // namespace

TNearestColor::TNearestColor(std::vector<TRGBQuad> palette)
    : palette_(std::move(palette)), cellEntry_(32 * 32 * 32, kUnknown) {}

// Only entries whose nearest point of the cell is no farther than the farthest point of the
// cell from some entry can win anywhere in the cell: the winner for a colour x is at most as far
// from x as that entry, which is at most its far bound. Every entry tied with the winner
// passes the same test, so keeping the candidates in index order keeps the lowest-index rule.
std::uint16_t TNearestColor::FillCell(unsigned cell) {
  const int lowRed = static_cast<int>((cell >> 10) & 31) * 8;
  const int lowGreen = static_cast<int>((cell >> 5) & 31) * 8;
  const int lowBlue = static_cast<int>(cell & 31) * 8;

  int bound = std::numeric_limits<int>::max();
  for (const TRGBQuad& p : palette_) {
    bound = std::min(bound, FarSquare(p.red, lowRed) + FarSquare(p.green, lowGreen) +
                                FarSquare(p.blue, lowBlue));
  }
  std::vector<std::uint8_t> candidates;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const TRGBQuad& p = palette_[i];
    if (NearSquare(p.red, lowRed) + NearSquare(p.green, lowGreen) + NearSquare(p.blue, lowBlue) <=
        bound) {
      candidates.push_back(static_cast<std::uint8_t>(i));
    }
  }

  const auto block = static_cast<std::uint16_t>(answers_.size() / kCellColors);
  answers_.resize(answers_.size() + kCellColors);
  std::uint8_t* out = answers_.data() + static_cast<std::size_t>(block) * kCellColors;
  for (int r = lowRed; r < lowRed + 8; ++r) {
    for (int g = lowGreen; g < lowGreen + 8; ++g) {
      for (int b = lowBlue; b < lowBlue + 8; ++b) {
        int best = std::numeric_limits<int>::max();
        std::uint8_t bestIndex = candidates.front();
        for (const std::uint8_t i : candidates) {
          const TRGBQuad& p = palette_[i];
          const int d = Square(p.red - r) + Square(p.green - g) + Square(p.blue - b);
          if (d < best) {
            best = d;
            bestIndex = i;
          }
        }
        *out++ = bestIndex;
      }
    }
  }
  const std::uint8_t* answers = answers_.data() + static_cast<std::size_t>(block) * kCellColors;
  if (std::all_of(answers, answers + kCellColors, [&](std::uint8_t a) { return a == answers[0]; })) {
    cellEntry_[cell] = static_cast<std::uint16_t>(kSame | answers[0]);
    answers_.resize(answers_.size() - kCellColors);
  } else {
    cellEntry_[cell] = block;
  }
  return cellEntry_[cell];
}

}  // namespace temirio
