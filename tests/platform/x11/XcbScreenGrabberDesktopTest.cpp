// The grabber on a real X server with a real window manager: every grab is compared with what
// ImageMagick's `import` reads from the screen on its own, and with the pictures the test put
// there.
#include "DesktopTools.h"
#include "Bitmap.h"
#include "XcbConnection.h"
#include "XcbScreenGrabber.h"
#include "main.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace temirio;

namespace {

std::vector<int> Numbers(const QString& text) {
  std::vector<int> numbers;
  static const QRegularExpression number(QStringLiteral("-?\\d+"));
  for (const auto& match : number.globalMatch(text)) numbers.push_back(match.captured().toInt());
  return numbers;
}

// A picture in which every pixel differs from its neighbours, so that any shift shows.
std::uint32_t PatternPixel(int x, int y, int seed) {
  const auto channel = [](int value) { return static_cast<std::uint32_t>(value & 0xFF); };
  return channel(3 * x + seed) << 16 | channel(5 * y + 2 * seed) << 8 | channel(x + 7 * y + seed);
}

using Rgb = std::array<int, 3>;

Rgb PatternRgb(int x, int y, int seed) {
  const std::uint32_t pixel = PatternPixel(x, y, seed);
  return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

Rgb PixelOf(const TBitmap& image, int x, int y) {
  const std::uint8_t* bgrx = image.ScanLine(y) + 4 * x;
  return {bgrx[2], bgrx[1], bgrx[0]};
}

// What the X server shows, read by ImageMagick.
class ScreenShot {
 public:
  ScreenShot(int width, int height) : width_(width), height_(height) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("root.rgb"));
    RunTool(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-depth"),
         QStringLiteral("8"), QStringLiteral("rgb:") + file});
    QFile input(file);
    if (input.open(QIODevice::ReadOnly)) rgb_ = input.readAll();
    EXPECT_EQ(rgb_.size(), static_cast<qsizetype>(width) * height * 3);
  }

  // Black outside the screen: what a grab must give there.
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || rgb_.isEmpty()) return {0, 0, 0};
    const auto* pixel = reinterpret_cast<const unsigned char*>(rgb_.constData()) +
                        (static_cast<qsizetype>(y) * width_ + x) * 3;
    return {pixel[0], pixel[1], pixel[2]};
  }

 private:
  int width_;
  int height_;
  QByteArray rgb_;
};

// Fails with the first differing pixel, unless `image` shows `expected` for each of its pixels.
void ExpectImage(const TBitmap& image, const TRect& area,
                 const std::function<Rgb(int x, int y)>& expected, const char* what) {
  ASSERT_EQ(image.Width(), area.width) << what;
  ASSERT_EQ(image.Height(), area.height) << what;
  int differing = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const Rgb want = expected(area.left + x, area.top + y);
      const Rgb got = PixelOf(image, x, y);
      if (got != want && differing++ == 0) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") of the grab is " << got[0]
                      << "," << got[1] << "," << got[2] << ", the screen shows " << want[0] << ","
                      << want[1] << "," << want[2];
      }
    }
  }
  EXPECT_EQ(differing, 0) << what << ": pixels that differ";
}

void ExpectScreenShows(const TBitmap& image, const TRect& area, const ScreenShot& screen,
                       const char* what) {
  ExpectImage(image, area, [&](int x, int y) { return screen.At(x, y); }, what);
}

// The test's own connection, through which it builds the pictures on the screen.
class Desktop {
 public:
  Desktop() {
    auto geometry = FetchReply(x_.get(), xcb_get_geometry_reply, xcb_get_geometry(x_.get(), x_.Root()));
    screen_ = {0, 0, geometry->width, geometry->height};
  }

  XcbConnection& X() { return x_; }
  TRect Screen() const { return screen_; }

  // Gives `window` a background of the pattern, which the server draws itself: no expose
  // handling needed, and what is shown never depends on this test's timing.
  void PaintPattern(xcb_window_t window, int width, int height, int seed) {
    xcb_connection_t* c = x_.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, x_.Screen().root_depth, pixmap, window, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const int rowsPerRequest = static_cast<int>(
        std::max<std::uint64_t>(1, (xcb_get_maximum_request_length(c) * 4 - 64) / (width * 4u)));
    std::vector<std::uint32_t> band;
    for (int top = 0; top < height; top += rowsPerRequest) {
      const int rows = std::min(rowsPerRequest, height - top);
      band.resize(static_cast<std::size_t>(width) * rows);
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) band[static_cast<std::size_t>(y) * width + x] = PatternPixel(x, top + y, seed);
      }
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
                    x_.Screen().root_depth, static_cast<std::uint32_t>(band.size() * 4),
                    reinterpret_cast<const std::uint8_t*>(band.data()));
    }
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    Sync();
  }

  // Waits until every request so far has been carried out.
  void Sync() {
    FetchReply(x_.get(), xcb_get_input_focus_reply, xcb_get_input_focus(x_.get()));
  }

  std::optional<xcb_window_t> ActiveWindow() {
    const auto active = x_.Property32(x_.Root(), x_.Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.empty() || active[0] == XCB_NONE) return std::nullopt;
    return active[0];
  }

  // Waits until the screen stops changing (the window manager draws its frames on its own time).
  void WaitUntilSettled(XcbScreenGrabber& grabber) {
    TBitmap before(screen_.width, screen_.height), after(screen_.width, screen_.height);
    grabber.Grab(screen_, before);
    ASSERT_TRUE(WaitFor([&] {
      grabber.Grab(screen_, after);
      const bool same = before.Bits() == after.Bits();
      std::swap(before, after);
      return same;
    }));
  }

 private:
  XcbConnection x_;
  TRect screen_;
};

// A top-level window with the pattern as its picture, placed where the test asks.
class TestWindow {
 public:
  TestWindow(Desktop& desktop, const TRect& place, int seed, bool isDesktop = false)
      : desktop_(desktop), id_(xcb_generate_id(desktop.X().get())) {
    XcbConnection& x = desktop.X();
    xcb_connection_t* c = x.get();
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, x.Root(), static_cast<std::int16_t>(place.left),
                      static_cast<std::int16_t>(place.top), static_cast<std::uint16_t>(place.width),
                      static_cast<std::uint16_t>(place.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      x.Screen().root_visual, 0, nullptr);
    // User-specified position and size, so that openbox puts the window where it was asked to
    // (the old x, y, width, height fields follow the flags).
    const std::array<std::uint32_t, 18> hints{1 | 2, static_cast<std::uint32_t>(place.left),
                                              static_cast<std::uint32_t>(place.top),
                                              static_cast<std::uint32_t>(place.width),
                                              static_cast<std::uint32_t>(place.height)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, hints.size(), hints.data());
    const std::string_view title = "grab test";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    if (isDesktop) {
      const xcb_atom_t type = x.Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, x.Atom("_NET_WM_WINDOW_TYPE"),
                          XCB_ATOM_ATOM, 32, 1, &type);
    }
    desktop.PaintPattern(id_, place.width, place.height, seed);
    xcb_map_window(c, id_);
    desktop.Sync();
    // Managed: openbox has framed the window and said how large the frame is.
    const xcb_atom_t extents = x.Atom("_NET_FRAME_EXTENTS");
    EXPECT_TRUE(WaitFor([&] { return x.Property32(id_, extents, XCB_ATOM_CARDINAL).size() == 4; }));
  }

  ~TestWindow() {
    xcb_destroy_window(desktop_.X().get(), id_);
    desktop_.Sync();
  }

  xcb_window_t Id() const { return id_; }
  QString IdText() const { return QString::number(id_); }

  // Through the window manager, as a user's click would.
  bool Activate() {
    Xdotool({QStringLiteral("windowactivate"), IdText()});
    return WaitFor([&] { return desktop_.ActiveWindow() == id_; });
  }

  // Where the X server says the inside of the window is, as xwininfo reports it.
  TRect ClientRect() const {
    const QString info = RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), IdText()});
    const auto field = [&](const char* name) {
      const QRegularExpression line(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
      return line.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
  }

  // The client rectangle grown by what the window manager says its frame adds.
  TRect FrameRect() const {
    const auto extents =
        Numbers(RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), IdText(),
                                              QStringLiteral("_NET_FRAME_EXTENTS")})
                    .section('=', 1));
    EXPECT_EQ(extents.size(), 4u);
    if (extents.size() != 4) return {};
    const TRect client = ClientRect();
    return {client.left - extents[0], client.top - extents[2], client.width + extents[0] + extents[1],
            client.height + extents[2] + extents[3]};
  }

 private:
  Desktop& desktop_;
  xcb_window_t id_;
};

class XcbScreenGrabberDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs on a virtual desktop";
    const TRect screen = desktop.Screen();
    desktop.PaintPattern(desktop.X().Root(), screen.width, screen.height, 0);
  }

  Desktop desktop;
  XcbScreenGrabber grabber;
};

constexpr int kSeed = 101;

}  // namespace

// A window inside the screen, and one sticking out at each corner: the frame grab takes the
// window manager's frame, the client grab the window's inside, and what lies off the screen is
// black.
TEST_F(XcbScreenGrabberDesktopTest, GrabsTheActiveWindowWithAndWithoutItsFrame) {
  const TRect screen = desktop.Screen();
  const struct {
    const char* name;
    TRect place;
  } cases[] = {
      {"on the screen", {300, 200, 320, 240}},
      {"off the top left", {-120, -90, 320, 240}},
      // Not at the bottom right corner, where the tray stays on top.
      {"off the right", {screen.width - 150, 300, 320, 240}},
      {"off the bottom", {500, screen.height - 100, 320, 240}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TestWindow window(desktop, test.place, kSeed);
    ASSERT_TRUE(window.Activate());
    desktop.WaitUntilSettled(grabber);

    const TRect client = window.ClientRect();
    const TRect frame = window.FrameRect();
    ASSERT_EQ(client.width, test.place.width);
    ASSERT_EQ(client.height, test.place.height);
    ASSERT_GT(frame.width, client.width);
    ASSERT_GT(frame.height, client.height);
    EXPECT_EQ(grabber.ForegroundClientArea(), client);
    EXPECT_EQ(grabber.ForegroundWindowFrame(), frame);

    const auto whole = GrabImage(grabber, 1);
    const auto withFrame = GrabImage(grabber, 2);
    const auto inside = GrabImage(grabber, 3);
    const ScreenShot shown(screen.width, screen.height);
    ExpectScreenShows(*whole, screen, shown, "whole screen");
    ExpectScreenShows(*withFrame, frame, shown, "window with frame");
    ExpectScreenShows(*inside, client, shown, "client area");
    // An image used before gets black outside the screen too, not what it held.
    TBitmap reused(frame.width, frame.height);
    std::fill(reused.Bits().begin(), reused.Bits().end(), std::uint8_t{0xEE});
    grabber.Grab(frame, reused);
    ExpectScreenShows(reused, frame, shown, "window with frame, into a used image");
    // The inside is the window's own picture wherever it is on the screen.
    ExpectImage(*inside, client, [&](int x, int y) {
      const bool visible = x >= 0 && y >= 0 && x < screen.width && y < screen.height;
      return visible ? PatternRgb(x - client.left, y - client.top, kSeed) : Rgb{0, 0, 0};
    }, "client area against its picture");
  }
}

// Without a window in front the desktop is what the user sees: modes 2 and 3 take the whole
// screen, as mode 1 does.
TEST_F(XcbScreenGrabberDesktopTest, TakesTheWholeScreenWhenNoWindowIsActive) {
  const TRect screen = desktop.Screen();
  const auto expectWholeScreen = [&](const char* situation) {
    SCOPED_TRACE(situation);
    EXPECT_EQ(grabber.ForegroundWindowFrame(), std::nullopt);
    EXPECT_EQ(grabber.ForegroundClientArea(), std::nullopt);
    desktop.WaitUntilSettled(grabber);
    const ScreenShot shown(screen.width, screen.height);
    for (int mode : {1, 2, 3}) ExpectScreenShows(*GrabImage(grabber, mode), screen, shown, "grab");
  };

  {
    TestWindow window(desktop, {200, 150, 200, 100}, kSeed);
    ASSERT_TRUE(window.Activate());
  }
  // Openbox leaves _NET_ACTIVE_WINDOW naming the window that is gone.
  expectWholeScreen("the active window was closed");

  const xcb_window_t none = XCB_NONE;
  xcb_change_property(desktop.X().get(), XCB_PROP_MODE_REPLACE, desktop.X().Root(),
                      desktop.X().Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &none);
  desktop.Sync();
  expectWholeScreen("_NET_ACTIVE_WINDOW is None");

  TestWindow desktopWindow(desktop, screen, kSeed + 1, /*isDesktop=*/true);
  ASSERT_TRUE(desktopWindow.Activate());
  expectWholeScreen("the desktop window is active");
}

// The primary output is the screen; with no output marked primary, the whole root window is.
TEST_F(XcbScreenGrabberDesktopTest, TakesThePrimaryOutputAsTheScreen) {
  const TRect root = desktop.Screen();
  EXPECT_EQ(grabber.PrimaryScreen(), root);

  const auto xrandr = [](const QString& arguments) {
    return RunTool(QStringLiteral("xrandr"), arguments.split(' ', Qt::SkipEmptyParts));
  };
  const QString output =
      xrandr({}).split('\n').filter(QStringLiteral(" connected")).value(0).section(' ', 0, 0);
  ASSERT_FALSE(output.isEmpty());
  const QString size = QStringLiteral("%1x%2").arg(root.width).arg(root.height);
  // A smaller mode on a root window kept at its size: the output covers only part of the root.
  xrandr(QStringLiteral("--output %1 --primary").arg(output));
  xrandr(QStringLiteral("--newmode grabtest 0 800 0 0 0 600 0 0 0"));
  xrandr(QStringLiteral("--addmode %1 grabtest").arg(output));
  xrandr(QStringLiteral("--fb %1 --output %2 --mode grabtest").arg(size, output));

  EXPECT_EQ(grabber.PrimaryScreen(), (TRect{0, 0, 800, 600}));
  desktop.WaitUntilSettled(grabber);
  const auto image = GrabImage(grabber, 1);
  ExpectScreenShows(*image, {0, 0, 800, 600}, ScreenShot(root.width, root.height), "primary output");

  xrandr(QStringLiteral("--fb %1 --output %2 --mode %1").arg(size, output));
  xrandr(QStringLiteral("--noprimary"));
  EXPECT_EQ(grabber.PrimaryScreen(), root);
}

// The kilobytes of shared memory this process has mapped in (/proc/self/status RssShmem).
long SharedKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("RssShmem:")) return line.mid(9).trimmed().split(' ').front().toLong();
  }
  return -1;
}

QByteArray MappedFiles() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// A grab that is converted at once reads the pixels in the shared-memory segment itself; areas
// that reach off the screen, and servers without MIT-SHM, get a copy of their own. A rest gives
// the segment's pages back (Xvfb takes the memfd), and the grabs after it show the screen again.
TEST_F(XcbScreenGrabberDesktopTest, LendsTheSharedSegmentForAreasOnTheScreen) {
  const TRect screen = desktop.Screen();
  const bool shm = !qEnvironmentVariable("TEMIRIO_XVFB_OPTIONS").contains(u"MIT-SHM");
  const long segmentKilobytes = long{screen.width} * screen.height * 4 / 1024;
  desktop.WaitUntilSettled(grabber);
  const ScreenShot shown(screen.width, screen.height);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round == 0 ? "first grab" : "after a rest");
    TBitmap whole(screen.width, screen.height);
    grabber.GrabShared(screen, whole);
    EXPECT_EQ(whole.Borrowed(), shm);
    ExpectScreenShows(whole, screen, shown, "whole screen, shared");

    const TRect corner{-10, -20, 100, 80};
    TBitmap part(corner.width, corner.height);
    grabber.GrabShared(corner, part);
    EXPECT_FALSE(part.Borrowed());
    ExpectScreenShows(part, corner, shown, "off the top left corner, shared");
    const long held = SharedKilobytes();
    if (shm) {
      EXPECT_GE(held, segmentKilobytes);
    }
    grabber.Rest();
    EXPECT_LE(SharedKilobytes(), held - (shm ? segmentKilobytes : 0));
    // Kept mapped, and so attached, for the next grab.
    EXPECT_EQ(MappedFiles().contains("/memfd:temirio-grab"), shm);
  }
}

namespace {

// The kilobytes that the grabbers' segments hold, whoever wrote them: the server's writes count
// too, as pages of the memfd, which the process's own counts show only once it touches them.
long SegmentKilobytes() {
  long kilobytes = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (const dirent* entry = ::readdir(fds)) {
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    char target[256] = {};
    if (::readlink(path.c_str(), target, sizeof target - 1) <= 0) continue;
    if (std::string_view(target).find("/memfd:temirio-grab") != 0) continue;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) kilobytes += static_cast<long>(status.st_blocks) / 2;
  }
  ::closedir(fds);
  return kilobytes;
}

}  // namespace

// Wake has the server write the screen into the segment with nobody waiting for it: after a rest
// its pages come back, and before the first grab the segment is made. The grab that follows
// shows the screen.
TEST_F(XcbScreenGrabberDesktopTest, WakeHasTheServerFillTheSegmentBeforeTheGrab) {
  if (qEnvironmentVariable("TEMIRIO_XVFB_OPTIONS").contains(u"MIT-SHM")) {
    GTEST_SKIP() << "the server has no shared memory";
  }
  const TRect screen = desktop.Screen();
  const long segmentKilobytes = long{screen.width} * screen.height * 4 / 1024;
  desktop.WaitUntilSettled(grabber);
  const ScreenShot shown(screen.width, screen.height);
  grabber.Rest();
  EXPECT_EQ(SegmentKilobytes(), 0);
  grabber.Wake();
  EXPECT_TRUE(WaitFor([&] { return SegmentKilobytes() >= segmentKilobytes; })) << SegmentKilobytes() << " of " << segmentKilobytes;
  TBitmap whole(screen.width, screen.height);
  grabber.GrabShared(screen, whole);
  ExpectScreenShows(whole, screen, shown, "after a rest and a wake");

  grabber.Rest();
  XcbScreenGrabber first;
  first.Wake();
  EXPECT_TRUE(WaitFor([&] { return SegmentKilobytes() >= segmentKilobytes; }));
  first.GrabShared(screen, whole);
  ExpectScreenShows(whole, screen, shown, "a wake before the first grab");
}
