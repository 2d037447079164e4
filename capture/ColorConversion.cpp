#include "Bitmap.h"
#include "NearestColor.h"
#include "Palettes.h"

#include <algorithm>

// Every conversion goes through one row of BGRX pixels: the source row is expanded to it
// (through the colour table, or from the 16- and 24-bit layouts) unless it is already 32 bits
// wide, and the target row is packed from it. No dithering: each pixel maps on its own.

namespace temirio {
namespace {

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
  for (int x = 0; x < width; x += 8) {
    unsigned byte = 0;
    const int end = std::min(width, x + 8);
    for (int i = x; i < end; ++i) {
      const std::uint8_t* p = in + 4 * i;
      const bool white = (p[0] & p[1] & p[2]) == 255;
      byte |= static_cast<unsigned>(white) << (7 - (i - x));
    }
    out[x >> 3] = static_cast<std::uint8_t>(byte);
  }
}

// Screens are made of runs of one colour, so the last answer is kept for the next pixel.
template <typename Put>
void ForEachNearest(const std::uint8_t* in, int width, TNearestColor& matcher, Put put) {
  std::uint32_t lastColor = 0xFFFFFFFF;  // no BGR value has its top byte set
  std::uint8_t lastIndex = 0;
  for (int x = 0; x < width; ++x, in += 4) {
    const std::uint32_t color = in[0] | (in[1] << 8u) | (in[2] << 16u);
    if (color != lastColor) {
      lastColor = color;
      lastIndex = matcher.Find(in[2], in[1], in[0]);
    }
    put(x, lastIndex);
  }
}

void PackNibbles(const std::uint8_t* in, int width, std::uint8_t* out) {
  ForEachNearest(in, width, StandardMatcher(), [out](int x, std::uint8_t index) {
    if (x & 1) {
      out[x >> 1] = static_cast<std::uint8_t>(out[x >> 1] | index);
    } else {
      out[x >> 1] = static_cast<std::uint8_t>(index << 4);
    }
  });
}

void PackBytes(const std::uint8_t* in, int width, std::uint8_t* out) {
  ForEachNearest(in, width, HalftoneMatcher(), [out](int x, std::uint8_t index) { out[x] = index; });
}

// 5-6-5: each channel keeps its most significant bits.
void PackWords(const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 2) {
    const unsigned word = ((in[2] >> 3u) << 11u) | ((in[1] >> 2u) << 5u) | (in[0] >> 3u);
    out[0] = static_cast<std::uint8_t>(word);
    out[1] = static_cast<std::uint8_t>(word >> 8);
  }
}

void PackBgr(const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

// The fourth byte carries no colour; it is written as 0.
void PackBgr0(const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 0;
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
  TBitmap target(width_, height_, format);
  target.colorTable_ = TableOf(format);
  const PackRow pack = PackerOf(format);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width_) * 4);
  for (int y = 0; y < height_; ++y) pack(BgrxRow(*this, y, buffer), width_, target.ScanLine(y));
  *this = std::move(target);
}

}  // namespace temirio
