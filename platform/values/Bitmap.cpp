#include "Bitmap.h"

#include <algorithm>
#include <cstring>

namespace temirio {

int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice: return 32;
  }
  return 32;
}

int RowStride(int width, int bitsPerPixel) {
  return static_cast<int>((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format, Uninitialized, TRowOrder order)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      format_(format),
      stride_(RowStride(width_, BitsPerPixel(format))),
      order_(order),
      bits_(static_cast<std::size_t>(stride_) * height_) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format, Uninitialized)
    : TBitmap(width, height, format, Uninitialized{}, TRowOrder::TopDown) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format)
    : TBitmap(width, height, format, Uninitialized{}) {
  std::fill(bits_.begin(), bits_.end(), std::uint8_t{0});
}

void TBitmap::Borrow(int width, int height, std::uint8_t* pixels, int stride) {
  *this = TBitmap();
  width_ = width;
  height_ = height;
  stride_ = stride;
  borrowed_ = pixels;
}

void TBitmap::OwnPixels() {
  if (!borrowed_) return;
  TBitmap own(width_, height_, format_, Uninitialized{});
  const auto used = static_cast<std::size_t>(std::min(stride_, own.stride_));
  for (int y = 0; y < height_; ++y) std::memcpy(own.ScanLine(y), ScanLine(y), used);
  *this = std::move(own);
}

}  // namespace temirio
