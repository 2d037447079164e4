#include "ColorConversion.h"

#include "Bands.h"
#include "BgrxRows.h"
#include "EmbeddedColorIndexes.h"
#include "Palettes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// Every conversion goes through one row of BGRX pixels: the source row is expanded to it
// (through the colour table, or from the 16- and 24-bit layouts) unless it is already 32 bits
// wide, and the target row is packed from it. No dithering: each pixel maps on its own. The
// packed rows go straight into the new image, in the bottom-up order and with the padding of
// the BMP file, so the file's rows leave in one write with no further pass over them.

namespace temirio {
namespace {

// Pixels are read and written as little-endian words (BGRX is 0xXXRRGGBB).
static_assert(std::endian::native == std::endian::little);

// The index that conversions to the format search, built with the program (4 and 8 bits); none
// for formats without a colour search.
const TNearestColor* MatcherOf(TPixelFormat format) {
  if (format == TPixelFormat::pf4bit) return &EmbeddedStandard16Index();
  if (format == TPixelFormat::pf8bit) return &EmbeddedHalftone256Index();
  return nullptr;
}

// Only pure white becomes white (index 1); every other colour becomes black.
void PackMonochrome(const TNearestColor*, const std::uint8_t* in, int width, std::uint8_t* out) {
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
void PackNibbles(const TNearestColor* matcher, const std::uint8_t* in, int width,
                 std::uint8_t* out) {
  unsigned high = 0;
  matcher->MapRow(in, width, [out, &high](int x, std::uint8_t index) {
    if (x & 1) {
      out[x >> 1] = static_cast<std::uint8_t>(high | index);
    } else {
      high = static_cast<unsigned>(index) << 4;
    }
  });
  if (width & 1) out[width >> 1] = static_cast<std::uint8_t>(high);
}

void PackBytes(const TNearestColor* matcher, const std::uint8_t* in, int width,
               std::uint8_t* out) {
  matcher->MapRow(in, width, [out](int x, std::uint8_t index) { out[x] = index; });
}

// 5-6-5: each channel keeps its most significant bits.
void PackWords(const TNearestColor*, const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 2) {
    std::uint32_t pixel;
    std::memcpy(&pixel, in, 4);
    const auto word = static_cast<std::uint16_t>((pixel >> 8 & 0xF800u) | (pixel >> 5 & 0x07E0u) |
                                                 (pixel >> 3 & 0x001Fu));
    std::memcpy(out, &word, 2);
  }
}

// Four pixels at a time: two words of BGRX BGRX in, BGRBGRBG and RBGR out.
void PackBgr(const TNearestColor*, const std::uint8_t* in, int width, std::uint8_t* out) {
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
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

// The fourth byte carries no colour; it is written as 0.
void PackBgr0(const TNearestColor*, const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    std::uint32_t pixel;
    std::memcpy(&pixel, in, 4);
    pixel &= 0xFFFFFFu;
    std::memcpy(out, &pixel, 4);
  }
}

// Packs a row of BGRX pixels; the indexed depths of 4 and 8 bits look up in `matcher`.
using PackRow = void (*)(const TNearestColor* matcher, const std::uint8_t*, int, std::uint8_t*);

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

// A band of at least this many pixels is worth a hand-over to another thread; more bands than
// the program's largest pool has threads would only hand over more often.
constexpr int kPixelsPerBand = 64 * 1024;
constexpr int kMostBands = 8;

// The colour table a converted image of the format carries: 2, 16 or 256 entries at 1, 4 and 8
// bits, none otherwise.
const std::vector<TRGBQuad>& ColorTableOf(TPixelFormat format) {
  static const std::vector<TRGBQuad> none;
  switch (format) {
    case TPixelFormat::pf1bit: return MonochromePalette();
    case TPixelFormat::pf4bit: return StandardPalette16();
    case TPixelFormat::pf8bit: return HalftonePalette256();
    default: return none;
  }
}

// Converts rows first to first + count - 1 of `source` into the same rows of `target`, an image
// of the same size in the target format, padding cleared. Bands of one image may be converted at
// the same time on different threads: each reads only the source and writes only its own rows.
// `matcher` is the nearest-colour index of the target format, if it has one.
void ConvertRows(const TBitmap& source, TBitmap& target, const TNearestColor* matcher, int first,
                 int count) {
  const int width = source.Width();
  const int stride = target.Stride();
  const std::size_t used = (static_cast<std::size_t>(width) * target.BitCount() + 7) / 8;
  const PackRow pack = PackerOf(target.PixelFormat());
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * 4);
  for (int y = first; y < first + count; ++y) {
    std::uint8_t* out = target.ScanLine(y);
    pack(matcher, ExpandRowToBgrx(source, y, buffer.data()), width, out);
    std::memset(out + used, 0, stride - used);
  }
}

}  // namespace

void SetPixelFormat(TBitmap& image, TPixelFormat format, const TTaskRunner& run) {
  if (format == image.PixelFormat()) return;
  const int width = image.Width(), height = image.Height();
  TBitmap target(width, height, format, TBitmap::Uninitialized{}, TBitmap::TRowOrder::BottomUp);
  target.SetColorTable(ColorTableOf(format));
  if (!target.Empty()) {
    const TNearestColor* matcher = MatcherOf(format);
    const int bandCount = std::clamp(width * height / kPixelsPerBand, 1, kMostBands);
    const std::vector<TBand> bands = SplitRows(height, (height + bandCount - 1) / bandCount);
    run(static_cast<int>(bands.size()), [&](int index) {
      ConvertRows(image, target, matcher, bands[index].first, bands[index].count);
    });
  }
  image = std::move(target);
}

}  // namespace temirio
