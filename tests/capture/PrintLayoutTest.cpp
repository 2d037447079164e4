#include "PrintLayout.h"

#include <cctype>
#include <gtest/gtest.h>

namespace temirio {
namespace {

struct LayoutCase {
  const char* what;
  int width;
  int height;
  TPrinterCaps caps;
  TPrintRect expected;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.what; }

class PrintLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintLayoutTest, PlacesTheEnlargedImageAtTheTopLeft) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(PrintRectangle(c.width, c.height, c.caps), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLayoutTest,
    ::testing::Values(
        // sx 42, kx 6, sy 32, ky 5: the height limits the factor.
        LayoutCase{"height limits", 1024, 768, {600, 600, 280, 190}, {0, 0, 5120, 3840}},
        // Equal factors of 3; the result overruns 200 x 150 mm slightly (25 mm to the inch).
        LayoutCase{"equal factors", 800, 600, {300, 300, 200, 150}, {0, 0, 2400, 1800}},
        // The width limits: kx 2 (sx 100), ky 4 (sy 40).
        LayoutCase{"width limits", 1200, 480, {300, 300, 200, 160}, {0, 0, 2400, 960}},
        // Different resolutions on the two axes: sx 42 -> kx 6, sy 64 -> ky 2.
        LayoutCase{"own dpi per axis", 1024, 768, {600, 300, 280, 190}, {0, 0, 2048, 1536}},
        // Larger than the page at factor 1: scaled down into 3307 x 2244 dots, which the
        // height limits: 4000 x 3000 becomes 2992 x 2244.
        LayoutCase{"too large scales down", 4000, 3000, {300, 300, 280, 190}, {0, 0, 2992, 2244}},
        LayoutCase{"too wide scales down", 10000, 10, {300, 300, 280, 190}, {0, 0, 3307, 3}},
        LayoutCase{"too long keeps a dot", 100000, 1, {300, 300, 280, 190}, {0, 0, 3307, 1}},
        // Narrower than dpi / 25 pixels: sx 0 counts as 1, so kx is 280 and ky (5) decides.
        LayoutCase{"narrow image", 20, 768, {600, 600, 280, 190}, {0, 0, 100, 3840}},
        LayoutCase{"one pixel", 1, 1, {600, 600, 280, 190}, {0, 0, 190, 190}},
        // A printer reporting 0 dpi: the divisor counts as 1; 1024 x 768 is then far larger
        // than the page and is scaled down into its 11 x 7 dots.
        LayoutCase{"zero dpi", 1024, 768, {0, 0, 280, 190}, {0, 0, 9, 7}},
        LayoutCase{"zero printable area", 1024, 768, {600, 600, 0, 0}, {0, 0, 0, 0}},
        LayoutCase{"image without pixels", 0, 768, {600, 600, 280, 190}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) {
      std::string name = param.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace temirio
