/*
 * Copies raw X server images into a bitmap of B, G, R, X bytes, row by row with memcpy when the
 * source already has that order, otherwise pixel by pixel through one lookup table per colour
 * channel. ZPixmapLayoutProblem has to accept a layout first: the conversion relies on contiguous,
 * non-zero masks and on 2, 3 or 4 bytes per pixel, and CopyZPixmap does not test for them. Pixel
 * size and byte order are template parameters, so they are chosen once per image and not once per
 * pixel.
 */
#include "ZPixmapCopy.h"

#include "Bitmap.h"

#include <bit>
#include <cstring>
#include <vector>

namespace temirio {

namespace {

// With the low zeros shifted out, a single run of ones shares no bit with itself plus 1: 0xF800
// becomes 0x1F, and 0x1F & 0x20 is 0, while 5 & 6 is 4. Zero is refused first because its 32
// trailing zeros would make the shift undefined.
bool IsContiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// Takes one channel out of a pixel value and widens or narrows it to 8 bits, through a table
// of every value the channel can hold (at most 1024 for the 10-bit channels of depth 30).
class Channel {
 public:
  explicit Channel(std::uint32_t mask) : mask_(mask), shift_(std::countr_zero(mask)) {
    const std::uint32_t max = mask >> shift_;
    if (max < 4096) {
      table_.resize(max + 1);
      for (std::uint32_t value = 0; value <= max; ++value) {
        // Adding max / 2 rounds to the nearest value: in a 5-bit channel 16 gives (4080 + 15) / 31
        // = 132.
        table_[value] = static_cast<std::uint8_t>((value * 255u + max / 2) / max);
      }
    } else {
      narrow_ = std::bit_width(max) - 8;  // absurdly wide channels keep their top 8 bits
    }
  }

  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t value = (pixel & mask_) >> shift_;
    return table_.empty() ? static_cast<std::uint8_t>(value >> narrow_) : table_[value];
  }

 private:
  std::uint32_t mask_;
  int shift_;
  int narrow_ = 0;
  std::vector<std::uint8_t> table_;
};

template <int Size, bool MsbFirst>
std::uint32_t ReadPixel(const std::uint8_t* bytes) {
  std::uint32_t pixel = 0;
  // The byte taken first ends up highest, so little-endian pixels are read from their last byte
  // back: 34 12 gives 0x1234.
  for (int i = 0; i < Size; ++i) pixel = (pixel << 8) | bytes[MsbFirst ? i : Size - 1 - i];
  return pixel;
}

template <int Size, bool MsbFirst>
void ConvertRows(const std::uint8_t* source, int sourceStride, const TZPixmapLayout& layout,
                 int width, int height, TBitmap& into, int x, int y) {
  const Channel red(layout.redMask), green(layout.greenMask), blue(layout.blueMask);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* in = source + static_cast<std::size_t>(row) * sourceStride;
    std::uint8_t* out = into.ScanLine(y + row) + 4 * x;
    for (int column = 0; column < width; ++column, in += Size, out += 4) {
      const std::uint32_t pixel = ReadPixel<Size, MsbFirst>(in);
      out[0] = blue(pixel);
      out[1] = green(pixel);
      out[2] = red(pixel);
      out[3] = 0;
    }
  }
}

}  // namespace

bool IsDeviceLayout(const TZPixmapLayout& layout) {
  return layout.bitsPerPixel == 32 && !layout.msbFirst && layout.redMask == 0x00FF0000 &&
         layout.greenMask == 0x0000FF00 && layout.blueMask == 0x000000FF;
}

int ZPixmapStride(const TZPixmapLayout& layout, int width) {
  const std::int64_t bits = static_cast<std::int64_t>(width) * layout.bitsPerPixel;
  const int pad = layout.scanlinePad > 0 ? layout.scanlinePad : 8;
  // Rounds the bits up to whole pads, then turns them into bytes: 5 pixels of 24 bits are 120
  // bits, padded to 128, so 16 bytes.
  return static_cast<int>((bits + pad - 1) / pad * pad / 8);
}

std::optional<const char*> ZPixmapLayoutProblem(const TZPixmapLayout& layout) {
  if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32) {
    return "unsupported bits per pixel";
  }
  if (!IsContiguous(layout.redMask) || !IsContiguous(layout.greenMask) ||
      !IsContiguous(layout.blueMask)) {
    return "colour masks are not contiguous";
  }
  // Held in 64 bits because shifting a 32-bit value by 32, as a 32-bit pixel needs, is undefined.
  const std::uint64_t masks = layout.redMask | layout.greenMask | layout.blueMask;
  if (masks >> layout.bitsPerPixel != 0) return "colour masks exceed the pixel";
  return std::nullopt;
}

void CopyZPixmap(const std::uint8_t* source, const TZPixmapLayout& layout, int width, int height,
                 TBitmap& into, int x, int y) {
  // The stride comes from the width alone, so `source` must hold exactly the copied columns plus
  // padding, not a wider image.
  const int sourceStride = ZPixmapStride(layout, width);
  if (IsDeviceLayout(layout)) {
    // The usual case, depth 24 or 32 on a little-endian server: the bytes already are B, G, R, X.
    for (int row = 0; row < height; ++row) {
      std::memcpy(into.ScanLine(y + row) + 4 * x,
                  source + static_cast<std::size_t>(row) * sourceStride,
                  static_cast<std::size_t>(width) * 4);
    }
    return;
  }
  using Rows = void (*)(const std::uint8_t*, int, const TZPixmapLayout&, int, int, TBitmap&, int,
                       int);
  const bool msb = layout.msbFirst;
  Rows rows = msb ? ConvertRows<4, true> : ConvertRows<4, false>;
  if (layout.bitsPerPixel == 16) rows = msb ? ConvertRows<2, true> : ConvertRows<2, false>;
  if (layout.bitsPerPixel == 24) rows = msb ? ConvertRows<3, true> : ConvertRows<3, false>;
  rows(source, sourceStride, layout, width, height, into, x, y);
}

}  // namespace temirio
