#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace temirio {

// pfDevice is the display's own format: 32-bit BGRX, as the X server delivers a grab.
enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit };

int BitsPerPixel(TPixelFormat format);

// One colour-table entry, in the order a BMP file stores it.
struct TRGBQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// Leaves the bytes of a new buffer as they come, for buffers that are written whole before they
// are read: zeroing a screen-sized grab only to overwrite it costs as much as a third of the grab.
template <class T>
struct TUninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUninitializedAllocator<U>;
  };
  TUninitializedAllocator() = default;
  template <class U>
  TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using TBitmapBits = std::vector<std::uint8_t, TUninitializedAllocator<std::uint8_t>>;

// An image of W x H pixels in one pixel format. Rows are stored top row first, each padded to a
// multiple of 4 bytes, so that a row is laid out exactly as a BMP row of the same format.
class TBitmap {
 public:
  TBitmap() = default;
  // All pixels 0.
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pfDevice);
  // Pixels undefined: for a grab, which writes every byte.
  struct Uninitialized {};
  TBitmap(int width, int height, TPixelFormat format, Uninitialized);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  int BitCount() const { return BitsPerPixel(format_); }
  int Stride() const { return stride_; }

  // Converts the pixels in place to the given format; setting the format it already has
  // changes nothing.
  void SetPixelFormat(TPixelFormat format);

  std::uint8_t* ScanLine(int y) { return bits_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* ScanLine(int y) const {
    return bits_.data() + static_cast<std::size_t>(y) * stride_;
  }
  TBitmapBits& Bits() { return bits_; }
  const TBitmapBits& Bits() const { return bits_; }

  // 2, 16 or 256 entries at 1, 4 and 8 bits; empty otherwise.
  const std::vector<TRGBQuad>& ColorTable() const { return colorTable_; }
  void SetColorTable(std::vector<TRGBQuad> table) { colorTable_ = std::move(table); }

 private:
  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pfDevice;
  int stride_ = 0;
  TBitmapBits bits_;
  std::vector<TRGBQuad> colorTable_;
};

// Bytes per row at the given width and depth: ((W x bits + 31) div 32) x 4.
int RowStride(int width, int bitsPerPixel);

}  // namespace temirio
