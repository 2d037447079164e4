/*
 * Checks the parts of the Wayland back end that turn plain values into other values, so no
 * compositor is needed. They follow a capture's path: telling a Wayland session, choosing where
 * screen and windows come from, copying the outputs' pixels into one image, and finding the
 * focused window in sway's tree, with the framing of the messages that ask for it. Inputs are made
 * by hand: the pixel copies encode their own coordinates, and the JSON trees are put together by
 * small helpers.
 */
#include "Bitmap.h"
#include "Exception.h"
#include "I3Ipc.h"
#include "ScreenGrabPlan.h"
#include "ScreencopyImage.h"
#include "SwayTree.h"
#include "WaylandSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace temirio {

// Stands outside the unnamed namespace so that GoogleTest's argument-dependent lookup finds it.
void PrintTo(const TRect& r, std::ostream* out) {
  *out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

namespace {

// A display name that is not empty is enough, even beside the type x11. Without one, only the type
// "wayland" counts, so "tty" does not.
TEST(WaylandSessionTest, EitherVariableMakesAWaylandSession) {
  struct Case {
    const char* display;
    const char* type;
    bool wayland;
  };
  for (const Case& c : {Case{"", "", false}, Case{"", "x11", false}, Case{"wayland-1", "", true},
                        Case{"wayland-0", "x11", true}, Case{"", "wayland", true},
                        Case{"", "tty", false}}) {
    EXPECT_EQ(IsWaylandSession(c.display, c.type), c.wayland) << c.display << "/" << c.type;
  }
}

// The first whole-screen grab found serves the screen; windows come from sway only beside the
// screen copy, from KWin with KWin, and from nowhere with the portal.
TEST(ScreenGrabPlanTest, TheFirstGrabFoundServesEachKind) {
  struct Case {
    TDesktopOffers offers;
    TScreenSource screen;
    TWindowSource windows;
  };
  const auto offers = [](bool screenCopy, bool sway, bool kwin, bool portal) {
    TDesktopOffers o;
    // An empty problem text is what says that the screen copy works, so it is set only when the
    // copy is missing.
    if (!screenCopy) o.screenCopyProblem = QStringLiteral("no screen copy");
    o.swayIpc = sway;
    o.kwinScreenShot = kwin;
    o.screenshotPortal = portal;
    return o;
  };
  using S = TScreenSource;
  using W = TWindowSource;
  // The screen is taken from the screen copy, else from KWin, else from the portal. In the third
  // case sway answers too, but without the screen copy KWin serves both the screen and the
  // windows.
  const Case cases[] = {
      {offers(true, true, true, true), S::ScreenCopy, W::Sway},
      {offers(true, false, true, true), S::ScreenCopy, W::None},  // Hyprland, labwc
      {offers(false, true, true, true), S::KWin, W::KWin},
      {offers(false, false, false, true), S::Portal, W::None},    // GNOME
      {offers(false, true, false, true), S::Portal, W::None},     // sway's tree needs its copy
      {offers(false, true, false, false), S::None, W::None},
  };
  for (const Case& c : cases) {
    const TGrabPlan plan = PlanGrabs(c.offers);
    // The index comes from the element's address, so the loop variable has to stay a reference.
    const int at = static_cast<int>(&c - cases);
    EXPECT_EQ(plan.screen, c.screen) << "case " << at;
    EXPECT_EQ(plan.windows, c.windows) << "case " << at;
    EXPECT_EQ(plan.Refusal(TCaptureKind::WholeScreen).isEmpty(), c.screen != S::None) << "case " << at;
    for (const TCaptureKind kind : {TCaptureKind::WindowFrame, TCaptureKind::ClientArea}) {
      EXPECT_EQ(plan.Refusal(kind).isEmpty(), c.windows != W::None) << "case " << at;
    }
  }
  // With no screen, every kind gives the screen copy's reason first, and a window kind the
  // screen's: the windows are cut from it or come from the same interface.
  const TGrabPlan none = PlanGrabs(offers(false, true, false, false));
  // The text given as the screen copy's problem opens the refusal, closed by a full stop, and more
  // may follow it.
  EXPECT_TRUE(none.Refusal(TCaptureKind::WholeScreen).startsWith(u"no screen copy。"));
  EXPECT_EQ(none.Refusal(TCaptureKind::WindowFrame), none.Refusal(TCaptureKind::WholeScreen));
}

// A copy of W x H whose pixel word at (x, y) is (x << 16 | y << 8 | 0x77), as the compositor
// writes it in the given format, with `padding` bytes after each row.
struct Copy {
  Copy(int w, int h, std::uint32_t format, bool yInvert = false, int padding = 0) {
    copy.width = w;
    copy.height = h;
    copy.stride = w * 4 + padding;
    copy.format = format;
    copy.yInvert = yInvert;
    // The filler covers the padding too, so code that took a row for width * 4 bytes would read
    // 0xEE and fail the comparison. For 5x3 with 8 bytes of padding the stride is 28 and the size
    // 84 bytes.
    bytes.assign(static_cast<std::size_t>(copy.stride) * h, 0xEE);
    for (int y = 0; y < h; ++y) {
      // With inverted rows the top row is stored last: for a height of 3, row 0 goes to 2 and row
      // 2 to 0.
      const int stored = yInvert ? h - 1 - y : y;
      for (int x = 0; x < w; ++x) {
        std::uint32_t word = static_cast<std::uint32_t>(x << 16 | y << 8 | 0x77);
        if (format == kShmAbgr8888 || format == kShmXbgr8888) {
          // Swaps red and blue and leaves the other two bytes: at (2, 1) the word 0x020177 becomes
          // 0x770102.
          word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFF) | ((word & 0xFF) << 16);
        }
        // The vector holds single bytes; memcpy writes the word without alignment or aliasing
        // trouble.
        std::memcpy(&bytes[static_cast<std::size_t>(stored) * copy.stride + x * 4], &word, 4);
      }
    }
    // Points into this object's own vector, so a duplicate of the struct would still refer to the
    // first one's bytes. The tests use each one in place.
    copy.pixels = bytes.data();
  }
  std::vector<std::uint8_t> bytes;
  TOutputCopy copy;
};

// The BGR bytes of our image at (x, y), as one word like the copy's.
std::uint32_t Rgb(const TBitmap& image, int x, int y) {
  // Four bytes a pixel, blue first: 77 01 02 gives 0x020177. The fourth byte is not looked at, so
  // the tests say nothing about it.
  const std::uint8_t* p = image.ScanLine(y) + 4 * x;
  return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
}

TEST(ScreencopyImageTest, EveryReadFormatAndRowOrderComesOutAsTopDownBgrx) {
  for (const std::uint32_t format : {kShmXrgb8888, kShmArgb8888, kShmXbgr8888, kShmAbgr8888}) {
    for (const bool yInvert : {false, true}) {
      const Copy source(5, 3, format, yInvert, /*padding=*/8);
      TBitmap image(5, 3);
      // The first rectangle is the output's place on the desktop, the second the wanted area in
      // the same coordinates. Here they are equal, so only format, row order and padding matter.
      CopyOutputInto(source.copy, {0, 0, 5, 3}, {0, 0, 5, 3}, image);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
          ASSERT_EQ(Rgb(image, x, y), static_cast<std::uint32_t>(x << 16 | y << 8 | 0x77))
              << "format " << format << " inverted " << yInvert << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(ScreencopyImageTest, AnAreaTakesItsPartOfEachOutputAndLeavesTheRest) {
  // Two outputs side by side, the right one lower; the area straddles both and reaches past
  // the left one's top.
  const Copy left(4, 4, kShmXrgb8888);
  const Copy right(3, 3, kShmXrgb8888, /*yInvert=*/true);
  const TRect leftPlace{-4, 0, 4, 4};
  const TRect rightPlace{0, 1, 3, 3};
  // Covers columns -2 to 1 and rows -1 to 1. Image pixel (0, 1) is desktop (-2, 0), which is
  // column 2, row 0 of the left output: 0x020077. Image pixel (2, 2) is desktop (0, 1), the first
  // pixel of the right output: 0x000077.
  const TRect area{-2, -1, 4, 3};
  // The zeros expected below rest on a new bitmap being black and on the copies leaving alone what
  // they do not cover.
  TBitmap image(area.width, area.height);  // black
  CopyOutputInto(left.copy, leftPlace, area, image);
  CopyOutputInto(right.copy, rightPlace, area, image);
  const std::vector<std::vector<std::uint32_t>> expected{
      {0, 0, 0, 0},                                      // y -1: above both
      {0x020077, 0x030077, 0, 0},                        // y 0: left's row 0, right not there yet
      {0x020177, 0x030177, 0x000077, 0x010077}};         // y 1: left's row 1, right's row 0
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) EXPECT_EQ(Rgb(image, x, y), expected[y][x]) << x << "," << y;
  }
}

TEST(ScreencopyImageTest, ACopyOfAnotherSizeOrFormatIsRefused) {
  TBitmap image(4, 4);
  // Three columns for a place four wide: the copy's size has to match the output's.
  const Copy small(3, 4, kShmXrgb8888);
  EXPECT_THROW(CopyOutputInto(small.copy, {0, 0, 4, 4}, {0, 0, 4, 4}, image), Exception);
  Copy other(4, 4, kShmXrgb8888);
  // Only the format is changed after the copy is built; its size still fits, so the throw can only
  // come from the format.
  other.copy.format = 0x36314752;  // RGB565
  EXPECT_THROW(CopyOutputInto(other.copy, {0, 0, 4, 4}, {0, 0, 4, 4}, image), Exception);
  EXPECT_FALSE(IsReadableShmFormat(0x36314752));
}

TEST(ScreencopyImageTest, TheScreenIsTheRectangleAroundEveryOutput) {
  // No outputs give the default rectangle, not an error.
  EXPECT_EQ(ScreenOfOutputs({}), TRect{});
  EXPECT_EQ(ScreenOfOutputs({{{0, 0, 800, 600}}}), (TRect{0, 0, 800, 600}));
  // The right edge is 800 + 1024 = 1824 and the lower edge 100 + 768 = 868.
  EXPECT_EQ(ScreenOfOutputs({{{0, 0, 800, 600}}, {{800, 100, 1024, 768}}}), (TRect{0, 0, 1824, 868}));
  // Outputs may lie at negative places: from -640 to 800 is 1440 wide, from -480 to 600 is 1080
  // high.
  EXPECT_EQ(ScreenOfOutputs({{{0, 0, 800, 600}}, {{-640, -480, 640, 480}}}),
            (TRect{-640, -480, 1440, 1080}));
}

TEST(ScreencopyImageTest, ScaledOrTurnedOutputsAreRefusedWithAReason) {
  EXPECT_TRUE(OutputLayoutProblem({{{0, 0, 800, 600}}, {{800, 0, 800, 600}}}).isEmpty());
  // Having no output at all counts as a problem too.
  EXPECT_FALSE(OutputLayoutProblem({}).isEmpty());
  // One scaled output is enough for a refusal, though the one beside it is plain. The case after
  // it has scale 1 and only the turn set.
  EXPECT_FALSE(OutputLayoutProblem({{{0, 0, 800, 600}}, {{800, 0, 800, 600}, 2, 0}}).isEmpty());
  EXPECT_FALSE(OutputLayoutProblem({{{0, 0, 800, 600}, 1, 1}}).isEmpty());
}

TEST(ScreencopyImageTest, IntersectionOfRectangles) {
  EXPECT_EQ(Intersection({0, 0, 10, 10}, {5, 5, 10, 10}), (TRect{5, 5, 5, 5}));
  EXPECT_EQ(Intersection({0, 0, 10, 10}, {2, 3, 4, 5}), (TRect{2, 3, 4, 5}));
  // The right edge is exclusive, so rectangles that merely touch share nothing. Only the width is
  // checked, as the rest of an empty result does not matter here.
  EXPECT_EQ(Intersection({0, 0, 10, 10}, {10, 0, 5, 5}).width, 0);
}

// A get_tree reply: one output with one workspace holding `windows` (JSON objects).
QByteArray Tree(const QByteArray& windows, const QByteArray& floating = "") {
  // With no tiled windows the workspace itself is marked as focused, as a desktop without windows
  // needs. A focused floating window therefore has to be passed along with a tiled one, or two
  // nodes would be focused.
  return R"({"id":1,"type":"root","focused":false,"rect":{"x":0,"y":0,"width":800,"height":600},
    "nodes":[{"id":3,"type":"output","name":"HEADLESS-1","focused":false,"nodes":[
      {"id":4,"type":"workspace","name":"1","focused":)" +
         QByteArray(windows.isEmpty() ? "true" : "false") +
         R"(,"rect":{"x":0,"y":0,"width":800,"height":600},"nodes":[)" + windows +
         R"(],"floating_nodes":[)" + floating + "]}]}]}";
}

QByteArray Window(int id, bool focused, const char* rect, const char* deco, const char* window,
                  const char* type = "con") {
  // The three rectangles are inserted as they are, so they must be valid JSON. Both child lists
  // are empty, which makes the node a leaf.
  return QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"type":")" + type +
         R"(","focused":)" + (focused ? "true" : "false") + R"(,"rect":)" + rect +
         R"(,"deco_rect":)" + deco + R"(,"window_rect":)" + window +
         R"(,"nodes":[],"floating_nodes":[]})";
}

TEST(SwayTreeTest, TheFocusedWindowWithItsTitleBarAndItsSurface) {
  // As sway 1.7 reports two tiled windows with normal borders (title bar 25, border 2), the
  // second focused: rect starts below the title bar, window_rect is relative to rect.
  const QByteArray left = Window(10, false, R"({"x":0,"y":25,"width":400,"height":575})",
                                 R"({"x":0,"y":0,"width":400,"height":25})",
                                 R"({"x":2,"y":0,"width":396,"height":573})");
  const QByteArray right = Window(11, true, R"({"x":400,"y":25,"width":400,"height":575})",
                                  R"({"x":400,"y":0,"width":400,"height":25})",
                                  R"({"x":2,"y":0,"width":396,"height":573})");
  // The frame adds the title bar to rect: top 25 - 25 = 0, height 575 + 25 = 600. The surface is
  // window_rect moved by rect's corner: 400 + 2 = 402 and 25 + 0 = 25.
  EXPECT_EQ(FocusedWindowOfTree(Tree(left + "," + right)),
            (TSwayWindow{{400, 0, 400, 600}, {402, 25, 396, 573}}));
}

TEST(SwayTreeTest, PixelBordersAndFloatingWindows) {
  // A pixel border has no title bar: the border lies inside rect, above the surface too.
  const QByteArray pixel = Window(12, true, R"({"x":100,"y":50,"width":300,"height":200})",
                                  R"({"x":0,"y":0,"width":0,"height":0})",
                                  R"({"x":3,"y":3,"width":294,"height":194})");
  // With a title bar of height 0 the frame is rect itself, and the surface starts at 100 + 3 and
  // 50 + 3.
  EXPECT_EQ(FocusedWindowOfTree(Tree(pixel)), (TSwayWindow{{100, 50, 300, 200}, {103, 53, 294, 194}}));
  const QByteArray tiled = Window(10, false, R"({"x":0,"y":25,"width":800,"height":575})",
                                  R"({"x":0,"y":0,"width":800,"height":25})",
                                  R"({"x":2,"y":0,"width":796,"height":573})");
  const QByteArray floating = Window(13, true, R"({"x":200,"y":125,"width":204,"height":152})",
                                     R"({"x":0,"y":0,"width":204,"height":25})",
                                     R"({"x":2,"y":0,"width":200,"height":150})", "floating_con");
  // The search has to go past the unfocused tiled window into floating_nodes. There the frame's
  // top is 125 - 25 = 100 and its height 152 + 25 = 177.
  EXPECT_EQ(FocusedWindowOfTree(Tree(tiled, floating)),
            (TSwayWindow{{200, 100, 204, 177}, {202, 125, 200, 150}}));
}

TEST(SwayTreeTest, NoWindowInFrontOnAnEmptyWorkspaceOrAContainerOfSeveral) {
  EXPECT_EQ(FocusedWindowOfTree(Tree("")), std::nullopt);
  // The focus lies on the container, not on the window in it; a node with children is not taken
  // for a window.
  const QByteArray split =
      R"({"id":20,"type":"con","focused":true,"rect":{"x":0,"y":0,"width":800,"height":600},
          "deco_rect":{"x":0,"y":0,"width":0,"height":0},
          "nodes":[)" +
      Window(21, false, R"({"x":0,"y":25,"width":400,"height":575})",
             R"({"x":0,"y":0,"width":400,"height":25})", R"({"x":2,"y":0,"width":396,"height":573})") +
      "]}";
  EXPECT_EQ(FocusedWindowOfTree(Tree(split)), std::nullopt);
}

// Cut-off JSON, an array at the top and an empty reply all throw, which keeps them apart from the
// empty result for "no window in front".
TEST(SwayTreeTest, AReplyThatIsNoTreeIsAnError) {
  EXPECT_THROW(FocusedWindowOfTree("{\"nodes\": ["), Exception);
  EXPECT_THROW(FocusedWindowOfTree("[1, 2]"), Exception);
  EXPECT_THROW(FocusedWindowOfTree(""), Exception);
}

TEST(I3IpcTest, MessagesAndRepliesAreFramedByMagicLengthAndType) {
  const QByteArray message = I3IpcMessage(kI3IpcGetTree, "ab");
  // The length counts the payload alone, 2 for "ab", and 4 is the type of get_tree. Both stand in
  // the machine's own byte order.
  const std::uint32_t words[2] = {2, 4};
  // The size 8 is given because the words contain zero bytes, at which a plain C string would end.
  EXPECT_EQ(message, QByteArray("i3-ipc") + QByteArray(reinterpret_cast<const char*>(words), 8) + "ab");
  const TI3IpcHeader header = ParseI3IpcHeader(message.left(kI3IpcHeaderSize));
  EXPECT_EQ(header.length, 2u);
  EXPECT_EQ(header.type, kI3IpcGetTree);
  // Long enough for a header, with just the last letter of the magic wrong. The next case has the
  // right magic but no length or type after it.
  EXPECT_THROW(ParseI3IpcHeader(QByteArray("i3-ipX") + QByteArray(8, '\0')), Exception);
  EXPECT_THROW(ParseI3IpcHeader("i3-ipc"), Exception);
}

}  // namespace
}  // namespace temirio
