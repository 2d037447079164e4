#pragma once

#include "PixelMemory.h"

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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMappedPixels = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kMappedPixels = false;
#else
inline constexpr bool kMappedPixels = true;
#endif
#else
inline constexpr bool kMappedPixels = true;
#endif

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
  // Large buffers live in mappings of their own (PixelMemory.h). A sanitizer's build keeps them
  // on its heap, which checks every access.
  T* allocate(std::size_t count) {
    if (kMappedPixels && count * sizeof(T) >= kOwnMappingBytes) {
      return static_cast<T*>(AllocatePixels(count * sizeof(T)));
    }
    return std::allocator<T>::allocate(count);
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (kMappedPixels && count * sizeof(T) >= kOwnMappingBytes) {
      FreePixels(block, count * sizeof(T));
    } else {
      std::allocator<T>::deallocate(block, count);
    }
  }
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

// An image of W x H pixels in one pixel format. Each row is padded to a multiple of 4 bytes, so
// that a row is laid out exactly as a BMP row of the same format. Rows are stored top row first,
// except in a converted image, whose rows lie bottom row first as a BMP file holds them, so that
// Bits() is the file's pixel data as it stands. ScanLine(y) finds row y either way.
//
// A grab can also borrow pixels it does not own (a shared-memory segment): such an image, and
// any copy of it, is valid only until the owner reuses that memory; a conversion, or OwnPixels,
// gives it pixels of its own.
class TBitmap {
 public:
  TBitmap() = default;
  // All pixels 0.
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pfDevice);
  // Pixels undefined: for a grab or a conversion, which writes every byte.
  struct Uninitialized {};
  TBitmap(int width, int height, TPixelFormat format, Uninitialized);
  enum class TRowOrder { TopDown, BottomUp };
  TBitmap(int width, int height, TPixelFormat format, Uninitialized, TRowOrder order);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  int BitCount() const { return BitsPerPixel(format_); }
  int Stride() const { return stride_; }

  std::uint8_t* ScanLine(int y) { return Base() + RowOffset(y); }
  const std::uint8_t* ScanLine(int y) const { return Base() + RowOffset(y); }
  bool BottomUp() const { return order_ == TRowOrder::BottomUp; }
  // The stored rows, in their storage order; empty for an image that borrows its pixels.
  TBitmapBits& Bits() { return bits_; }
  const TBitmapBits& Bits() const { return bits_; }

  // Makes this a pfDevice image of W x H whose rows, top row first, `stride` bytes apart, are
  // the memory at `pixels`, which stays its owner's.
  void Borrow(int width, int height, std::uint8_t* pixels, int stride);
  bool Borrowed() const { return borrowed_ != nullptr; }
  // Copies borrowed pixels into the image's own memory; an image that owns its pixels stays as
  // it is.
  void OwnPixels();

  // 2, 16 or 256 entries at 1, 4 and 8 bits; empty otherwise. The conversion to a format
  // (capture/ColorConversion.h) gives the new image its format's table.
  const std::vector<TRGBQuad>& ColorTable() const { return colorTable_; }
  void SetColorTable(std::vector<TRGBQuad> table) { colorTable_ = std::move(table); }

 private:
  std::uint8_t* Base() { return borrowed_ ? borrowed_ : bits_.data(); }
  const std::uint8_t* Base() const { return borrowed_ ? borrowed_ : bits_.data(); }
  std::size_t RowOffset(int y) const {
    const int row = order_ == TRowOrder::BottomUp ? height_ - 1 - y : y;
    return static_cast<std::size_t>(row) * stride_;
  }

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pfDevice;
  int stride_ = 0;
  TRowOrder order_ = TRowOrder::TopDown;
  std::uint8_t* borrowed_ = nullptr;
  TBitmapBits bits_;
  std::vector<TRGBQuad> colorTable_;
};

// Bytes per row at the given width and depth: ((W x bits + 31) div 32) x 4.
int RowStride(int width, int bitsPerPixel);

}  // namespace temirio
