#include "Bitmap.h"
#include "NearestColor.h"
#include "Palettes.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Every conversion goes through one row of BGRX pixels: the source row is expanded to it
// (through the colour table, or from the 16- and 24-bit layouts) unless it is already 32 bits
// wide, and the target row is packed from it. No dithering: each pixel maps on its own.
//
// A 32-bit grab is converted in its own buffer, which saves allocating, clearing and faulting
// in a second one of up to 33 MB per capture. That works because no target row is wider than
// a 32-bit row: packing row y writes at y x target stride + (bytes of the pixels done so far),
// never ahead of what is still to be read at y x source stride + 4 x (pixels done). Every
// packer below therefore reads a pixel (or a group) before it writes, and never writes past it.

namespace temirio {
namespace {

// Pixels are read and written as little-endian words (BGRX is 0xXXRRGGBB).
static_assert(std::endian::native == std::endian::little);

// The matchers live as long as their thread, so the cache that makes them fast carries over
// from one capture to the next. Captures run on the GUI thread only.
TNearestColor& StandardMatcher() {
  thread_local TNearestColor matcher(StandardPalette16());
  return matcher;
}

TNearestColor& HalftoneMatcher() {
  thread_local TNearestColor matcher(HalftonePalette256());
  return matcher;
}

// Widens n bits to 8 by repeating the top bits in the bottom ones, so that full intensity
// stays 255 and zero stays 0.
constexpr std::uint8_t Widen5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
constexpr std::uint8_t Widen6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

void PutEntry(const std::vector<TRGBQuad>& table, unsigned index, std::uint8_t* out) {
  // An index beyond a short colour table reads as black.
  const TRGBQuad entry = index < table.size() ? table[index] : TRGBQuad{};
  out[0] = entry.blue;
  out[1] = entry.green;
  out[2] = entry.red;
  out[3] = 0;
}

// The source row as BGRX pixels: the row itself when it is already 32 bits wide, else
// expanded into buffer.
const std::uint8_t* BgrxRow(const TBitmap& source, int y, std::vector<std::uint8_t>& buffer) {
  const std::uint8_t* in = source.ScanLine(y);
  const int width = source.Width();
  const std::vector<TRGBQuad>& table = source.ColorTable();
  std::uint8_t* out = buffer.data();
  switch (source.PixelFormat()) {
    case TPixelFormat::pfDevice:
    case TPixelFormat::pf32bit: return in;
    case TPixelFormat::pf1bit:
      for (int x = 0; x < width; ++x) PutEntry(table, (in[x >> 3] >> (7 - (x & 7))) & 1u, out + 4 * x);
      break;
    case TPixelFormat::pf4bit:
      for (int x = 0; x < width; ++x) {
        PutEntry(table, (x & 1) ? in[x >> 1] & 15u : in[x >> 1] >> 4u, out + 4 * x);
      }
      break;
    case TPixelFormat::pf8bit:
      for (int x = 0; x < width; ++x) PutEntry(table, in[x], out + 4 * x);
      break;
    case TPixelFormat::pf16bit:
      for (int x = 0; x < width; ++x, in += 2, out += 4) {
        const unsigned word = in[0] | (in[1] << 8u);
        out[0] = Widen5(word & 31u);
        out[1] = Widen6((word >> 5) & 63u);
        out[2] = Widen5(word >> 11);
        out[3] = 0;
      }
      break;
    case TPixelFormat::pf24bit:
      for (int x = 0; x < width; ++x, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0;
      }
      break;
  }
  return buffer.data();
}

// Only pure white becomes white (index 1); every other colour becomes black.
void PackMonochrome(const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; x += 8, ++out) {
    const int count = std::min(8, width - x);
    unsigned byte = 0;
    for (int i = 0; i < count; ++i, in += 4) {
      std::uint32_t pixel;
      std::memcpy(&pixel, in, 4);
      byte |= static_cast<unsigned>((pixel & 0xFFFFFFu) == 0xFFFFFFu) << (7 - i);
    }
    *out = static_cast<std::uint8_t>(byte);
  }
}

// Two pixels make a byte, stored once both are known.
void PackNibbles(const std::uint8_t* in, int width, std::uint8_t* out) {
  unsigned high = 0;
  StandardMatcher().MapRow(in, width, [out, &high](int x, std::uint8_t index) {
    if (x & 1) {
      out[x >> 1] = static_cast<std::uint8_t>(high | index);
    } else {
      high = static_cast<unsigned>(index) << 4;
    }
  });
  if (width & 1) out[width >> 1] = static_cast<std::uint8_t>(high);
}

void PackBytes(const std::uint8_t* in, int width, std::uint8_t* out) {
  HalftoneMatcher().MapRow(in, width, [out](int x, std::uint8_t index) { out[x] = index; });
}

// 5-6-5: each channel keeps its most significant bits.
void PackWords(const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 2) {
    std::uint32_t pixel;
    std::memcpy(&pixel, in, 4);
    const auto word = static_cast<std::uint16_t>((pixel >> 8 & 0xF800u) | (pixel >> 5 & 0x07E0u) |
                                                 (pixel >> 3 & 0x001Fu));
    std::memcpy(out, &word, 2);
  }
}

// Four pixels at a time: two words of BGRX BGRX in, BGRBGRBG and RBGR out.
void PackBgr(const std::uint8_t* in, int width, std::uint8_t* out) {
  int x = 0;
  for (; x + 4 <= width; x += 4, in += 16, out += 12) {
    std::uint64_t first, second;
    std::memcpy(&first, in, 8);
    std::memcpy(&second, in + 8, 8);
    const std::uint64_t low =
        (first & 0xFFFFFFu) | (first >> 8 & 0xFFFFFF000000u) | (second << 48);
    const auto high = static_cast<std::uint32_t>((second >> 16 & 0xFFu) | (second >> 24 & 0xFFFFFF00u));
    std::memcpy(out, &low, 8);
    std::memcpy(out + 8, &high, 4);
  }
  for (; x < width; ++x, in += 4, out += 3) {
    const std::uint8_t b = in[0], g = in[1], r = in[2];
    out[0] = b;
    out[1] = g;
    out[2] = r;
  }
}

// The fourth byte carries no colour; it is written as 0.
void PackBgr0(const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    std::uint32_t pixel;
    std::memcpy(&pixel, in, 4);
    pixel &= 0xFFFFFFu;
    std::memcpy(out, &pixel, 4);
  }
}

const std::vector<TRGBQuad>& TableOf(TPixelFormat format) {
  static const std::vector<TRGBQuad> none;
  switch (format) {
    case TPixelFormat::pf1bit: return MonochromePalette();
    case TPixelFormat::pf4bit: return StandardPalette16();
    case TPixelFormat::pf8bit: return HalftonePalette256();
    default: return none;
  }
}

using PackRow = void (*)(const std::uint8_t*, int, std::uint8_t*);

PackRow PackerOf(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return PackMonochrome;
    case TPixelFormat::pf4bit: return PackNibbles;
    case TPixelFormat::pf8bit: return PackBytes;
    case TPixelFormat::pf16bit: return PackWords;
    case TPixelFormat::pf24bit: return PackBgr;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice: return PackBgr0;
  }
  return PackBgr0;
}

}  // namespace

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  const int bits = BitsPerPixel(format);
  const int stride = RowStride(width_, bits);
  const std::size_t used = (static_cast<std::size_t>(width_) * bits + 7) / 8;
  const PackRow pack = PackerOf(format);
  if (BitCount() == 32) {
    for (int y = 0; y < height_ && width_ > 0; ++y) {
      std::uint8_t* out = bits_.data() + static_cast<std::size_t>(y) * stride;
      pack(ScanLine(y), width_, out);
      std::memset(out + used, 0, stride - used);
    }
    bits_.resize(static_cast<std::size_t>(stride) * height_);
    // Keep the spare capacity for 24 bits, where copying would cost more than it frees.
    if (bits_.size() < bits_.capacity() / 2) bits_.shrink_to_fit();
    format_ = format;
    stride_ = stride;
    colorTable_ = TableOf(format);
    return;
  }
  TBitmap target(width_, height_, format);
  target.colorTable_ = TableOf(format);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width_) * 4);
  for (int y = 0; y < height_; ++y) pack(BgrxRow(*this, y, buffer), width_, target.ScanLine(y));
  *this = std::move(target);
}

}  // namespace temirio
