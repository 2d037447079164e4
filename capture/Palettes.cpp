#include "Palettes.h"

#include <algorithm>

namespace temirio {
namespace {

constexpr TRGBQuad Rgb(int r, int g, int b) {
  return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r),
          0};
}

// Halftone palette, chosen for screenshots, whose colours are mostly flat UI colours, grays
// and anti-aliased text rather than photographs:
//   0..15    the 16 standard colours, so that the classic UI colours survive exactly;
//   16..223  the 6x6x6 colour cube (levels 0, 51, 102, 153, 204, 255; red slowest, blue
//            fastest) without the 8 corners that are already standard colours;
//   224..255 32 grays at 5, 13, 21, ..., 253 (8k + 5). Together with the cube's grays and
//            silver and gray this puts a gray within 4 levels of every gray, which keeps
//            window backgrounds and text edges close to their true shade. No level of the
//            ramp coincides with a gray already present, so all 256 entries differ.
std::vector<TRGBQuad> MakeHalftonePalette() {
  std::vector<TRGBQuad> palette = StandardPalette16();
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        const TRGBQuad entry = Rgb(51 * r, 51 * g, 51 * b);
        if (std::find(palette.begin(), palette.begin() + 16, entry) == palette.begin() + 16) {
          palette.push_back(entry);
        }
      }
    }
  }
  for (int level = 5; level < 256; level += 8) palette.push_back(Rgb(level, level, level));
  return palette;
}

}  // namespace

const std::vector<TRGBQuad>& MonochromePalette() {
  static const std::vector<TRGBQuad> palette{Rgb(0, 0, 0), Rgb(255, 255, 255)};
  return palette;
}

const std::vector<TRGBQuad>& StandardPalette16() {
  static const std::vector<TRGBQuad> palette{
      Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
      Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(128, 128, 128),
      Rgb(192, 192, 192), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
      Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255),
  };
  return palette;
}

const std::vector<TRGBQuad>& HalftonePalette256() {
  static const std::vector<TRGBQuad> palette = MakeHalftonePalette();
  return palette;
}

}  // namespace temirio
