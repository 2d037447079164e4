#pragma once
// The picture the benchmarks show on the screen and encode: a gradient background and windows
// with title bars and lines of text, the kind of content a screenshot usually holds.

#include "Bitmap.h"

#include <algorithm>
#include <cstdint>

namespace temirio {

inline void Fill(TBitmap& image, int left, int top, int width, int height, std::uint32_t bgrx) {
  for (int y = std::max(0, top); y < std::min(image.Height(), top + height); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.ScanLine(y));
    std::fill(row + std::max(0, left), row + std::min(image.Width(), left + width), bgrx);
  }
}

inline TBitmap MakeDesktop(int width, int height) {
  TBitmap image(width, height, TPixelFormat::pfDevice);
  for (int y = 0; y < height; ++y) {
    const auto shade = static_cast<std::uint32_t>(60 + 120 * y / height);
    Fill(image, 0, y, width, 1, shade << 16 | (shade / 2) << 8 | 30);
  }
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  const int windows[][4] = {{5, 8, 55, 60}, {40, 30, 55, 62}, {10, 70, 30, 25}};
  for (const auto& w : windows) {
    const int left = width * w[0] / 100, top = height * w[1] / 100;
    const int right = left + width * w[2] / 100, bottom = top + height * w[3] / 100;
    Fill(image, left, top, right - left, bottom - top, 0xFAFAFA);
    Fill(image, left, top, right - left, 28, 0x3060A0);
    // Lines of "words": runs of glyph-sized cells with a pseudo-random dot pattern.
    for (int line = top + 40; line + 12 < bottom; line += 18) {
      for (int x = left + 8; x + 60 < right;) {
        const int letters = 2 + static_cast<int>(next() % 8);
        for (int letter = 0; letter < letters; ++letter, x += 7) {
          const std::uint32_t glyph = next();
          for (int dot = 0; dot < 30; ++dot) {
            if (glyph >> dot & 1) Fill(image, x + dot % 5, line + dot / 5 * 2, 1, 2, 0x202020);
          }
        }
        x += 7;
      }
    }
  }
  return image;
}

}  // namespace temirio
