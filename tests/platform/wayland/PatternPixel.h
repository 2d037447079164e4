#pragma once

#include <cstdint>

namespace temirio {

// The test window's XRGB pixel at (x, y) of its surface: red and green count the column and the
// row, so that two places rarely share a colour and a shifted crop shows at once.
inline std::uint32_t PatternPixel(int x, int y) {
  const auto red = static_cast<std::uint32_t>((x * 7 + 31) & 0xFF);
  const auto green = static_cast<std::uint32_t>((y * 5 + 17) & 0xFF);
  const auto blue = static_cast<std::uint32_t>(((x + y) & 1) ? 0xC0 : 0x40);
  return (red << 16) | (green << 8) | blue;
}

}  // namespace temirio
