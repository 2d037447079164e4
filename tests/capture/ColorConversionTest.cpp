#include "Bitmap.h"
#include "BruteForceNearest.h"
#include "ColorConversion.h"
#include "Palettes.h"
#include "TestWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace temirio {
namespace {

struct Rgb {
  int r, g, b;
};

// A one-row screen grab: BGRX pixels, the fourth byte set as the X server might leave it.
TBitmap DeviceRow(const std::vector<Rgb>& pixels) {
  TBitmap bitmap(static_cast<int>(pixels.size()), 1, TPixelFormat::pfDevice);
  std::uint8_t* row = bitmap.ScanLine(0);
  for (const Rgb& p : pixels) {
    *row++ = static_cast<std::uint8_t>(p.b);
    *row++ = static_cast<std::uint8_t>(p.g);
    *row++ = static_cast<std::uint8_t>(p.r);
    *row++ = 0xAB;
  }
  return bitmap;
}

std::vector<std::uint8_t> Row(const TBitmap& bitmap, int y = 0) {
  return {bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Stride()};
}

struct ConversionCase {
  const char* name;
  TPixelFormat format;
  std::vector<Rgb> pixels;
  std::vector<std::uint8_t> row;  // the converted row, padding included
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class ConvertsDevicePixels : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertsDevicePixels, ToTheTargetLayout) {
  const ConversionCase& c = GetParam();
  TBitmap bitmap = DeviceRow(c.pixels);
  SetPixelFormat(bitmap, c.format, TestRunner());
  EXPECT_EQ(bitmap.PixelFormat(), c.format);
  EXPECT_EQ(bitmap.Width(), static_cast<int>(c.pixels.size()));
  EXPECT_EQ(bitmap.Height(), 1);
  EXPECT_EQ(Row(bitmap), c.row);
}

const Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kLightGray{192, 192, 192};

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertsDevicePixels,
    testing::Values(
        // Only pure white is white; light gray and almost-white are black. 9 pixels: 2 bytes.
        ConversionCase{"Monochrome", TPixelFormat::pf1bit,
                       {kWhite, kLightGray, {255, 255, 254}, kWhite, kBlack, kWhite, kWhite,
                        {254, 255, 255}, kWhite},
                       {0b10010110, 0b10000000, 0, 0}},
        // Red is 9, silver 8; near colours go to their nearest standard colour.
        ConversionCase{"Standard16", TPixelFormat::pf4bit,
                       {{255, 0, 0}, kLightGray, {100, 100, 100}, {250, 250, 5}, {0, 0, 120}},
                       {0x98, 0x7B, 0x40, 0}},
        // Red in bits 15-11, green 10-5, blue 4-0, each its top bits; little-endian words.
        ConversionCase{"Words565", TPixelFormat::pf16bit,
                       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0x12, 0x34, 0x56}, kWhite},
                       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xAA, 0x11, 0xFF, 0xFF, 0, 0}},
        ConversionCase{"Bgr24", TPixelFormat::pf24bit,
                       {{1, 2, 3}, {4, 5, 6}},
                       {3, 2, 1, 6, 5, 4, 0, 0}},
        // The fourth byte is cleared, whatever the grab left in it.
        ConversionCase{"Bgr32", TPixelFormat::pf32bit,
                       {{1, 2, 3}, {4, 5, 6}},
                       {3, 2, 1, 0, 6, 5, 4, 0}}),
    [](const auto& test) { return test.param.name; });

TEST(ColorConversion, SetsTheColourTableOfTheTargetFormat) {
  const auto tableAfter = [](TPixelFormat format) {
    TBitmap bitmap = DeviceRow({kWhite});
    SetPixelFormat(bitmap, format, TestRunner());
    return bitmap.ColorTable();
  };
  EXPECT_EQ(tableAfter(TPixelFormat::pf1bit),
            (std::vector<TRGBQuad>{{0, 0, 0, 0}, {255, 255, 255, 0}}));
  EXPECT_EQ(tableAfter(TPixelFormat::pf4bit), StandardPalette16());
  EXPECT_EQ(tableAfter(TPixelFormat::pf8bit), HalftonePalette256());
  EXPECT_TRUE(tableAfter(TPixelFormat::pf16bit).empty());
  EXPECT_TRUE(tableAfter(TPixelFormat::pf24bit).empty());
  EXPECT_TRUE(tableAfter(TPixelFormat::pf32bit).empty());

  const std::vector<TRGBQuad>& standard = StandardPalette16();
  EXPECT_EQ(standard[9], (TRGBQuad{0, 0, 255, 0}));     // red
  EXPECT_EQ(standard[8], (TRGBQuad{192, 192, 192, 0})); // silver
  EXPECT_EQ(standard[4], (TRGBQuad{128, 0, 0, 0}));     // navy
}

TEST(ColorConversion, HalftonePaletteHas256DistinctColoursStartingWithTheStandardOnes) {
  const std::vector<TRGBQuad>& halftone = HalftonePalette256();
  ASSERT_EQ(halftone.size(), 256u);
  EXPECT_TRUE(std::equal(StandardPalette16().begin(), StandardPalette16().end(), halftone.begin()));
  std::set<std::tuple<int, int, int>> distinct;
  for (const TRGBQuad& q : halftone) {
    EXPECT_EQ(q.reserved, 0);
    distinct.insert({q.red, q.green, q.blue});
  }
  EXPECT_EQ(distinct.size(), 256u);
}

// The cached matcher must give exactly the brute-force answer, ties included. Random colours
// cover the cube; every gray and the cell corners catch the boundaries of the cache's cells.
TEST(ColorConversion, IndexedFormatsPickTheExactNearestColour) {
  std::vector<Rgb> colours;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> channel(0, 255);
  for (int i = 0; i < 300000; ++i) colours.push_back({channel(random), channel(random), channel(random)});
  for (int v = 0; v < 256; ++v) colours.push_back({v, v, v});
  for (int r = 0; r < 256; r += 7) {
    for (int g = 0; g < 256; g += 8) {
      for (int b = 0; b < 256; b += 9) colours.push_back({r, g, b});
    }
  }

  for (const TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf8bit}) {
    TBitmap bitmap = DeviceRow(colours);
    SetPixelFormat(bitmap, format, TestRunner());
    const std::uint8_t* row = bitmap.ScanLine(0);
    int mismatches = 0;
    for (std::size_t x = 0; x < colours.size(); ++x) {
      const int index = format == TPixelFormat::pf8bit
                            ? row[x]
                            : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
      const Rgb& c = colours[x];
      if (index != BruteForceNearest(bitmap.ColorTable(), c.r, c.g, c.b) && ++mismatches <= 5) {
        ADD_FAILURE() << "bits " << bitmap.BitCount() << " colour " << c.r << "," << c.g << ","
                      << c.b << " got " << index;
      }
    }
    EXPECT_EQ(mismatches, 0) << "bits " << bitmap.BitCount();
  }
}

TEST(ColorConversion, SettingTheCurrentFormatChangesNothing) {
  TBitmap bitmap(3, 2, TPixelFormat::pf8bit);
  bitmap.SetColorTable({{1, 2, 3, 0}});
  for (std::size_t i = 0; i < bitmap.Bits().size(); ++i) bitmap.Bits()[i] = static_cast<std::uint8_t>(i * 37);
  const TBitmapBits bits = bitmap.Bits();

  SetPixelFormat(bitmap, TPixelFormat::pf8bit, TestRunner());
  EXPECT_EQ(bitmap.Bits(), bits);
  EXPECT_EQ(bitmap.ColorTable(), (std::vector<TRGBQuad>{{1, 2, 3, 0}}));

  TBitmap device = DeviceRow({{1, 2, 3}});
  SetPixelFormat(device, TPixelFormat::pfDevice, TestRunner());
  EXPECT_EQ(Row(device), (std::vector<std::uint8_t>{3, 2, 1, 0xAB}));
}

// Converting from any format reads the pixels' true colours first: through the colour table,
// or by widening 5-6-5 so that white stays pure white.
TEST(ColorConversion, ConvertsFromEveryFormat) {
  TBitmap bitmap = DeviceRow({kWhite, {255, 0, 0}, {0, 0, 128}, kBlack});
  SetPixelFormat(bitmap, TPixelFormat::pf16bit, TestRunner());
  SetPixelFormat(bitmap, TPixelFormat::pf24bit, TestRunner());
  EXPECT_EQ(Row(bitmap), (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 255, 132, 0, 0, 0, 0, 0}));

  SetPixelFormat(bitmap, TPixelFormat::pf8bit, TestRunner());
  SetPixelFormat(bitmap, TPixelFormat::pf4bit, TestRunner());
  EXPECT_EQ(Row(bitmap), (std::vector<std::uint8_t>{0xF9, 0x40, 0, 0}));

  SetPixelFormat(bitmap, TPixelFormat::pf1bit, TestRunner());
  EXPECT_EQ(Row(bitmap), (std::vector<std::uint8_t>{0b10000000, 0, 0, 0}));

  SetPixelFormat(bitmap, TPixelFormat::pf32bit, TestRunner());
  EXPECT_EQ(Row(bitmap), (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0}));
}

// The value of pixel (x, y) as stored: an index, a 5-6-5 word or the colour bytes.
std::uint32_t StoredPixel(const TBitmap& bitmap, int x, int y) {
  const std::uint8_t* row = bitmap.ScanLine(y);
  switch (bitmap.BitCount()) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (row[4 * x + 3] << 24);
  }
}

// Every depth an image is converted to.
constexpr TPixelFormat kTargetFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,
                                           TPixelFormat::pf8bit,  TPixelFormat::pf16bit,
                                           TPixelFormat::pf24bit, TPixelFormat::pf32bit};

// A grab of random colours, a quarter of its pixels pure white (the one colour 1 bit keeps).
TBitmap RandomGrab(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> channel(0, 255);
  TBitmap source(width, height, TPixelFormat::pfDevice);
  for (auto& byte : source.Bits()) byte = static_cast<std::uint8_t>(channel(random) < 64 ? 255 : channel(random));
  return source;
}

// Each pixel is mapped on its own, through the source row expanded to BGRX, into a new image:
// every pixel of a larger image with an awkward width must come out as it does alone, and the
// padding must be cleared.
TEST(ColorConversion, ConvertsEveryPixelOfALargerImageAsItConvertsAlone) {
  constexpr int kWidth = 37, kHeight = 23;
  const TBitmap source = RandomGrab(kWidth, kHeight, 99);

  for (const TPixelFormat format : kTargetFormats) {
    TBitmap image = source;
    SetPixelFormat(image, format, TestRunner());
    ASSERT_EQ(image.Stride(), RowStride(kWidth, image.BitCount()));
    ASSERT_EQ(image.Bits().size(), static_cast<std::size_t>(image.Stride()) * kHeight);
    const std::size_t used = (static_cast<std::size_t>(kWidth) * image.BitCount() + 7) / 8;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        TBitmap alone(1, 1, TPixelFormat::pfDevice);
        std::copy_n(source.ScanLine(y) + 4 * x, 4, alone.ScanLine(0));
        SetPixelFormat(alone, format, TestRunner());
        ASSERT_EQ(StoredPixel(image, x, y), StoredPixel(alone, 0, 0))
            << "bits " << image.BitCount() << " at " << x << "," << y;
      }
      const std::uint8_t* row = image.ScanLine(y);
      EXPECT_TRUE(std::all_of(row + used, row + image.Stride(), [](std::uint8_t b) { return b == 0; }))
          << "bits " << image.BitCount() << " row " << y;
    }
  }
}

// An image of this size is converted in bands of rows on the capture workers (a band takes about
// 64K pixels, so there are at least two): every row, whichever band it fell in, comes out byte
// for byte as it does when converted alone as a one-row image, padding included.
TEST(ColorConversion, ConvertsEveryRowOfABandedImageAsItConvertsAlone) {
  // An odd width, so that rows at 1 and 4 bits end inside a byte and every depth but 32 is padded.
  constexpr int kWidth = 401, kHeight = 400;
  const TBitmap source = RandomGrab(kWidth, kHeight, 7);

  for (const TPixelFormat format : kTargetFormats) {
    TBitmap image = source;
    SetPixelFormat(image, format, TestRunner());
    for (int y = 0; y < kHeight; ++y) {
      TBitmap alone(kWidth, 1, TPixelFormat::pfDevice);
      std::copy_n(source.ScanLine(y), 4 * kWidth, alone.ScanLine(0));
      SetPixelFormat(alone, format, TestRunner());
      ASSERT_TRUE(Row(image, y) == Row(alone)) << "bits " << image.BitCount() << " row " << y;
    }
  }
}

TEST(ColorConversion, KeepsSizeAndPaddingOfLargerImages) {
  TBitmap bitmap(33, 3, TPixelFormat::pfDevice);
  for (auto& byte : bitmap.Bits()) byte = 255;
  SetPixelFormat(bitmap, TPixelFormat::pf1bit, TestRunner());
  EXPECT_EQ(bitmap.Stride(), 8);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(Row(bitmap, y), (std::vector<std::uint8_t>{255, 255, 255, 255, 0x80, 0, 0, 0}));
  }

  TBitmap empty(0, 5, TPixelFormat::pfDevice);
  SetPixelFormat(empty, TPixelFormat::pf24bit, TestRunner());
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.PixelFormat(), TPixelFormat::pf24bit);
}

}  // namespace
}  // namespace temirio
