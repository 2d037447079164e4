/*
 * Converts 2 x 2 images, given as raw server bytes in six layouts, into part of a larger bitmap
 * and compares the colours, then checks that unusable layouts are reported. Each case pairs a
 * layout and its bytes with the four colours expected. The layout and its stride are checked
 * before the copy, because a wrong stride would make it read past the bytes.
 */
#include "Bitmap.h"
#include "ZPixmapCopy.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace temirio;

namespace {

struct Bgr {
  int blue, green, red;
};

// A 2 x 2 image as the server sends it, padding included, and the colours it shows: white,
// pure red, pure blue and a dark grey that tests the widening of narrow channels.
struct LayoutCase {
  const char* name;
  TZPixmapLayout layout;
  std::vector<std::uint8_t> bytes;
  std::array<Bgr, 4> expected;
};

// The values are, in order, bits per pixel, the bit multiple that rows are padded to, the red,
// green and blue masks, and whether the most significant byte comes first.
constexpr TZPixmapLayout kDepth24{};
constexpr TZPixmapLayout kDepth24Msb{32, 32, 0xFF0000, 0xFF00, 0xFF, true};
constexpr TZPixmapLayout kPacked24{24, 32, 0xFF0000, 0xFF00, 0xFF, false};
constexpr TZPixmapLayout kDepth16{16, 32, 0xF800, 0x07E0, 0x001F, false};
constexpr TZPixmapLayout kDepth15Msb{16, 32, 0x7C00, 0x03E0, 0x001F, true};
constexpr TZPixmapLayout kDepth30{32, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, false};

// Narrow channels are scaled to the full range. In 5-6-5 the last pixel is 0x0841: red 1 of 31,
// green 2 of 63 and blue 1 of 31 each become 8.
const LayoutCase kCases[] = {
    {"depth 24, little-endian: copied as it is",
     kDepth24,
     {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00},
     {{{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {1, 2, 3}}}},
    {"depth 24, big-endian server",
     kDepth24Msb,
     {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x03, 0x02, 0x01},
     {{{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {1, 2, 3}}}},
    {"24 bits per pixel, rows padded to 32 bits",
     kPacked24,
     {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xEE, 0xEE, 0xFF, 0x00, 0x00, 0x01, 0x02, 0x03, 0xEE, 0xEE},
     {{{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {1, 2, 3}}}},
    {"depth 16 (5-6-5)",
     kDepth16,
     {0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 0x41, 0x08},
     {{{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {8, 8, 8}}}},
    {"depth 15 (5-5-5), big-endian server",
     kDepth15Msb,
     {0x7F, 0xFF, 0x7C, 0x00, 0x00, 0x1F, 0x42, 0x10},
     {{{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {132, 132, 132}}}},
    {"depth 30 (10 bits a channel)",
     kDepth30,
     {0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0x00, 0xF0, 0x3F, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x20},
     {{{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {128, 128, 128}}}},
};

}  // namespace

TEST(ZPixmapCopyTest, ConvertsEveryTrueColorLayoutToBgrxAtTheGivenPlace) {
  for (const LayoutCase& test : kCases) {
    SCOPED_TRACE(test.name);
    ASSERT_FALSE(ZPixmapLayoutProblem(test.layout));
    // Two packed 24-bit pixels take 6 bytes, padded to 8, so two rows make the 16 bytes listed.
    ASSERT_EQ(static_cast<std::size_t>(ZPixmapStride(test.layout, 2)) * 2, test.bytes.size());

    // Copied into the middle of a larger image, whose other pixels must stay as they were.
    TBitmap into(4, 3);
    std::fill(into.Bits().begin(), into.Bits().end(), std::uint8_t{0xEE});
    CopyZPixmap(test.bytes.data(), test.layout, 2, 2, into, 1, 1);

    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        const std::uint8_t* pixel = into.ScanLine(y) + 4 * x;
        const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
        // The target starts at (1, 1), so bitmap pixel (2, 1) is expected[1].
        const Bgr expected = inside ? test.expected[(y - 1) * 2 + (x - 1)] : Bgr{0xEE, 0xEE, 0xEE};
        EXPECT_EQ(pixel[0], expected.blue) << x << "," << y;
        EXPECT_EQ(pixel[1], expected.green) << x << "," << y;
        EXPECT_EQ(pixel[2], expected.red) << x << "," << y;
      }
    }
  }
}

TEST(ZPixmapCopyTest, RejectsLayoutsItCannotRead) {
  // No masks at all, a red mask with a gap between its bits, and a red mask that needs bit 23 of a
  // 16-bit pixel.
  const TZPixmapLayout indexed{8, 32, 0, 0, 0, false};
  const TZPixmapLayout splitMask{32, 32, 0xF0F000, 0xFF00, 0xFF, false};
  const TZPixmapLayout maskBeyondPixel{16, 32, 0xFF0000, 0xFF00, 0xFF, false};
  EXPECT_TRUE(ZPixmapLayoutProblem(indexed));
  EXPECT_TRUE(ZPixmapLayoutProblem(splitMask));
  EXPECT_TRUE(ZPixmapLayoutProblem(maskBeyondPixel));
}
