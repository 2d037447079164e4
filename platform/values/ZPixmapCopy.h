#pragma once

#include <cstdint>
#include <optional>

namespace temirio {

class TBitmap;

// How the X server lays out a ZPixmap image of a TrueColor screen.
struct TZPixmapLayout {
  int bitsPerPixel = 32;  // 16, 24 or 32
  int scanlinePad = 32;   // each row is padded to a multiple of this many bits
  std::uint32_t redMask = 0x00FF0000;
  std::uint32_t greenMask = 0x0000FF00;
  std::uint32_t blueMask = 0x000000FF;
  bool msbFirst = false;  // the server's image byte order
};

// Bytes per row of an image of the given width.
int ZPixmapStride(const TZPixmapLayout& layout, int width);

// True when the bytes of each pixel already are blue, green, red and one more, as a pfDevice
// image holds them (depth 24 or 32 on a little-endian server).
bool IsDeviceLayout(const TZPixmapLayout& layout);

// Why the layout cannot be read (unsupported pixel size, a missing or split colour mask), or
// nullopt when CopyZPixmap can convert it.
std::optional<const char*> ZPixmapLayoutProblem(const TZPixmapLayout& layout);

// Copies an image of width x height pixels in the given layout into the pfDevice bitmap `into`
// with its top-left corner at (x, y). Channels narrower than 8 bits are scaled to the full range
// (a 5-bit 31 becomes 255). The layout must be one ZPixmapLayoutProblem accepts.
void CopyZPixmap(const std::uint8_t* source, const TZPixmapLayout& layout, int width, int height,
                 TBitmap& into, int x, int y);

}  // namespace temirio
