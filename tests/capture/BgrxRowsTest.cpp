#include "Bitmap.h"
#include "BgrxRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace temirio {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<TRGBQuad> Table(int size, TRGBQuad (*entry)(int)) {
  std::vector<TRGBQuad> table;
  for (int i = 0; i < size; ++i) table.push_back(entry(i));
  return table;
}

struct ExpansionCase {
  const char* name;
  TPixelFormat format;
  int width;
  std::vector<TRGBQuad> table;
  Bytes row;       // the pixel bytes of one row, before padding
  Bytes expected;  // red, green, blue per pixel (a 32-bit row keeps its fourth byte)
};

TEST(BgrxRowsTest, ExpandsEveryFormatToBlueGreenRedX) {
  const std::vector<ExpansionCase> cases = {
      // Nine pixels cross a byte boundary; the leftmost pixel is the high bit.
      {"1 bit", TPixelFormat::pf1bit, 9,
       {{30, 20, 10, 0}, {100, 150, 200, 0}},
       {0b10100000, 0b10000000},
       {200, 150, 100, 10, 20, 30, 200, 150, 100, 10, 20, 30, 10, 20, 30,
        10, 20, 30, 10, 20, 30, 10, 20, 30, 200, 150, 100}},
      {"4 bits", TPixelFormat::pf4bit, 3,
       Table(16, [](int i) { return TRGBQuad{std::uint8_t(i), std::uint8_t(255 - 16 * i),
                                             std::uint8_t(16 * i), 0}; }),
       {0x9F, 0x30},
       {144, 111, 9, 240, 15, 15, 48, 207, 3}},
      {"8 bits", TPixelFormat::pf8bit, 3,
       Table(256, [](int i) { return TRGBQuad{std::uint8_t(i / 2), std::uint8_t(255 - i),
                                              std::uint8_t(i), 0}; }),
       {0, 7, 255},
       {0, 255, 0, 7, 248, 3, 255, 0, 127}},
      // An index past a short table reads as black.
      {"8 bits, short table", TPixelFormat::pf8bit, 2, {{1, 2, 3, 0}}, {0, 1}, {3, 2, 1, 0, 0, 0}},
      // 5-6-5, widened by repeating the high bits: full scale stays 255, 10000b becomes 132.
      {"16 bits", TPixelFormat::pf16bit, 5,
       {},
       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84, 0xFF, 0xFF},
       {255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 130, 132, 255, 255, 255}},
      {"24 bits", TPixelFormat::pf24bit, 2, {}, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {"32 bits", TPixelFormat::pf32bit, 2, {}, {1, 2, 3, 99, 4, 5, 6, 99}, {3, 2, 1, 6, 5, 4}},
      {"device", TPixelFormat::pfDevice, 2, {}, {1, 2, 3, 99, 4, 5, 6, 99}, {3, 2, 1, 6, 5, 4}},
  };
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The pixels sit in the second row, so the row is found through the padded stride.
    TBitmap bitmap(c.width, 2, c.format);
    bitmap.SetColorTable(c.table);
    std::copy(c.row.begin(), c.row.end(), bitmap.ScanLine(1));
    Bytes buffer(4 * c.width, 0xEE);
    const std::uint8_t* bgrx = ExpandRowToBgrx(bitmap, 1, buffer.data());
    Bytes rgb;
    for (int x = 0; x < c.width; ++x, bgrx += 4) {
      rgb.insert(rgb.end(), {bgrx[2], bgrx[1], bgrx[0]});
      const bool direct = c.format == TPixelFormat::pf32bit || c.format == TPixelFormat::pfDevice;
      EXPECT_EQ(bgrx[3], direct ? 99 : 0) << "pixel " << x;
    }
    EXPECT_EQ(rgb, c.expected);
  }
}

}  // namespace
}  // namespace temirio
