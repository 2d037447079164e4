#include "BruteForceNearest.h"
#include "EmbeddedColorIndexes.h"
#include "NearestColor.h"
#include "Palettes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace temirio {
namespace {

std::vector<TRGBQuad> RandomPalette(int count, int range, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> channel(0, range - 1);
  std::vector<TRGBQuad> palette;
  for (int i = 0; i < count; ++i) {
    palette.push_back({static_cast<std::uint8_t>(channel(random)),
                       static_cast<std::uint8_t>(channel(random)),
                       static_cast<std::uint8_t>(channel(random)), 0});
  }
  return palette;
}

struct IndexCase {
  std::string name;
  std::vector<TRGBQuad> palette;
  int cellStep;  // every cellStep-th of the 32768 cells is checked, all its 512 colours
  int lastCell;  // up to this cell
  // The index built with the program for the palette; without one the test builds its own.
  const TNearestColor& (*embedded)() = nullptr;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

// The matcher's answer for one colour: a row of one pixel.
int Find(const TNearestColor& matcher, int r, int g, int b) {
  const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(r), 0};
  int found = -1;
  matcher.MapRow(pixel, 1, [&](int, std::uint8_t index) { found = index; });
  return found;
}

class NearestColorIndex : public testing::TestWithParam<IndexCase> {};

// Cells of one answer, of two, of up to 4 and 16, and of more are kept each in their own way;
// the palettes below make every kind, and each checked cell is checked whole, so that every
// code position of its record is read back.
TEST_P(NearestColorIndex, AgreesWithTheBruteForceAnswerInEveryColourOfTheCheckedCells) {
  const IndexCase& c = GetParam();
  std::optional<TNearestColor> built;
  const TNearestColor& matcher = c.embedded ? c.embedded() : built.emplace(c.palette);
  int mismatches = 0;
  for (int cell = 0; cell <= c.lastCell; cell += c.cellStep) {
    const int lowRed = ((cell >> 10) & 31) * 8, lowGreen = ((cell >> 5) & 31) * 8,
              lowBlue = (cell & 31) * 8;
    for (int r = lowRed; r < lowRed + 8; ++r) {
      for (int g = lowGreen; g < lowGreen + 8; ++g) {
        for (int b = lowBlue; b < lowBlue + 8; ++b) {
          const int found = Find(matcher, r, g, b);
          if (found != BruteForceNearest(c.palette, r, g, b) && ++mismatches <= 5) {
            ADD_FAILURE() << "colour " << r << "," << g << "," << b << " got " << found;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// A long row gets the nearest entry of each pixel, whatever the fourth byte of a pixel holds:
// random colours, runs of one colour whose unused fourth byte changes, and black first.
TEST(NearestColorIndex, MapsARowToTheNearestEntryOfEachPixel) {
  const TNearestColor matcher(HalftonePalette256());
  std::mt19937 random(7);
  std::vector<std::uint8_t> row(4 * 4096);
  for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
  std::fill_n(row.begin(), 3, std::uint8_t{0});
  for (int x = 1; x < 4096; ++x) {
    if (random() % 2 == 0) std::copy_n(&row[4 * (x - 1)], 3, &row[4 * x]);
  }
  std::vector<int> mapped(4096, -1);
  matcher.MapRow(row.data(), 4096, [&](int x, std::uint8_t index) { mapped[x] = index; });
  for (int x = 0; x < 4096; ++x) {
    const std::uint8_t* p = &row[4 * x];
    ASSERT_EQ(mapped[x], BruteForceNearest(HalftonePalette256(), p[2], p[1], p[0])) << "pixel " << x;
  }
}

// 37 and 23 are prime to the 32 cells of a row, so the sample walks every red, green and blue
// cell position; the clustered palettes are checked whole where their entries lie, and the
// indexes the program embeds over the whole cube.
INSTANTIATE_TEST_SUITE_P(
    Palettes, NearestColorIndex,
    testing::Values(IndexCase{"Halftone256", HalftonePalette256(), 37, 32767},
                    IndexCase{"Standard16", StandardPalette16(), 23, 32767},
                    IndexCase{"Monochrome", MonochromePalette(), 23, 32767},
                    IndexCase{"OneEntry", {{10, 200, 30, 0}}, 101, 32767},
                    IndexCase{"ThreeRandom", RandomPalette(3, 256, 1), 11, 32767},
                    IndexCase{"TwelveClustered", RandomPalette(12, 24, 2), 1, 4 * 1024},
                    IndexCase{"ManyClustered", RandomPalette(256, 40, 3), 5, 5 * 1024},
                    IndexCase{"EmbeddedHalftone256", HalftonePalette256(), 1, 32767,
                              EmbeddedHalftone256Index},
                    IndexCase{"EmbeddedStandard16", StandardPalette16(), 1, 32767,
                              EmbeddedStandard16Index}),
    [](const testing::TestParamInfo<IndexCase>& param) { return param.param.name; });

}  // namespace
}  // namespace temirio
