// Captures through the Wayland back end on a real sway (tests/platform/wayland/
// wayland_capture_e2e.sh starts it, and the pattern window, and runs this as the session's
// user): the files of the capture pipeline against grim's image of the same screen and against
// sway's own tree.
#include "ErrorDisplay.h"
#include "GrabberPipeline.h"
#include "SamePixels.h"
#include "PatternPixel.h"
#include "WaylandKeyGrabber.h"
#include "WaylandScreenGrabber.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace temirio {
namespace {

QByteArray Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                   << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

// The pattern window's node in sway's tree, found by its app_id, not by the focus.
QJsonObject PatternNode(const QJsonObject& node) {
  if (node.value(u"app_id").toString() == u"temirio-pattern") return node;
  for (const char16_t* children : {u"nodes", u"floating_nodes"}) {
    const QJsonArray nodes = node.value(QStringView(children)).toArray();
    for (const QJsonValue child : nodes) {
      const QJsonObject found = PatternNode(child.toObject());
      if (!found.isEmpty()) return found;
    }
  }
  return {};
}

QRect RectOf(const QJsonValue& value) {
  const QJsonObject r = value.toObject();
  return {r.value(u"x").toInt(), r.value(u"y").toInt(), r.value(u"width").toInt(),
          r.value(u"height").toInt()};
}

class WaylandCaptureTest : public ::testing::Test, public TGrabberPipeline {};

TEST_F(WaylandCaptureTest, TheFilesMatchGrimAndSwaysTree) {
  for (const TCaptureKind kind :
       {TCaptureKind::WholeScreen, TCaptureKind::WindowFrame, TCaptureKind::ClientArea}) {
    EXPECT_EQ(grabber.Refusal(kind), QString());
  }
  for (const int index : {1, 2, 3}) {
    Capture(index);
  }
  ASSERT_TRUE(fakes.messages.boxes.empty()) << fakes.messages.boxes[0].text.toStdString();
  const QString grimFile = dir.filePath(QStringLiteral("grim.png"));
  Output(QStringLiteral("grim"), {grimFile});
  const QImage screen(grimFile);
  ASSERT_FALSE(screen.isNull());
  const QJsonObject node =
      PatternNode(QJsonDocument::fromJson(Output(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"})).object());
  ASSERT_FALSE(node.isEmpty());
  ASSERT_TRUE(node.value(u"focused").toBool());
  const QRect rect = RectOf(node.value(u"rect"));
  const QRect title = RectOf(node.value(u"deco_rect"));
  const QRect surface = RectOf(node.value(u"window_rect")).translated(rect.topLeft());
  const QRect frame = rect.adjusted(0, -title.height(), 0, 0);
  ASSERT_GT(title.height(), 0);  // the session's config gives normal borders

  ExpectSamePixels(Shot(1), screen, "whole screen");
  ExpectSamePixels(Shot(2), screen.copy(frame), "window with its frame");
  ExpectSamePixels(Shot(3), screen.copy(surface), "client area");
  // The client area is the window's own surface, every pixel where the window put it.
  const QImage client = Shot(3).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < client.height(); ++y) {
    for (int x = 0; x < client.width(); ++x) {
      ASSERT_EQ(client.pixel(x, y) & 0xFFFFFF, PatternPixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(WaylandCaptureTest, RepeatedSharedGrabsStayWholeAfterARest) {
  for (int i = 0; i < 3; ++i) {
    Capture(3);
    grabber.Rest();
  }
  ASSERT_TRUE(fakes.messages.boxes.empty());
  for (const int number : {1, 2, 3}) {
    const QImage client = Shot(number).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(client.isNull());
    EXPECT_EQ(client.pixel(0, 0) & 0xFFFFFF, PatternPixel(0, 0));
    EXPECT_EQ(client.pixel(client.width() - 1, client.height() - 1) & 0xFFFFFF,
              PatternPixel(client.width() - 1, client.height() - 1));
  }
}

// Run by the script once it has added a second output, 640x480 at (800, 120): the whole screen
// is both, at their places, black where neither is, as grim puts them together.
TEST_F(WaylandCaptureTest, SecondOutput_TheWholeScreenIsEveryOutputAtItsPlace) {
  EXPECT_EQ(grabber.PrimaryScreen(), (TRect{0, 0, 1440, 600}));
  RunGuarded(fakes.messages, [&] { main.HookHotKey1HotKey(nullptr, 1); });
  ASSERT_TRUE(fakes.messages.boxes.empty()) << fakes.messages.boxes[0].text.toStdString();
  const QString grimFile = dir.filePath(QStringLiteral("grim.png"));
  Output(QStringLiteral("grim"), {grimFile});
  const QImage screen(grimFile);
  ExpectSamePixels(Shot(1), screen, "two outputs");
  const QImage shot = Shot(1).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(1000, 50) & 0xFFFFFF, 0u);  // above the second output
}

// Without sway's socket no window's place is known: the window kinds are refused, their
// hotkeys too, and a capture of them writes nothing; the whole screen still works.
TEST(WaylandCaptureElsewhereTest, WithoutSwaysSocketTheWindowKindsAreRefused) {
  const QByteArray socket = qgetenv("SWAYSOCK");
  qunsetenv("SWAYSOCK");
  TGrabberPipeline pipeline;
  qputenv("SWAYSOCK", socket);
  const WaylandScreenGrabber& grabber = pipeline.grabber;
  EXPECT_EQ(grabber.Refusal(TCaptureKind::WholeScreen), QString());
  EXPECT_FALSE(grabber.Refusal(TCaptureKind::WindowFrame).isEmpty());
  TCaptMain& main = pipeline.main;
  EXPECT_FALSE(main.HookHotKey1.RegisterShortCut(2, 0xC057));
  EXPECT_EQ(main.HookHotKey1.NotPossibleReason(2), grabber.Refusal(TCaptureKind::WindowFrame));
  for (const int index : {2, 3, 1}) pipeline.Capture(index);
  const auto& boxes = pipeline.fakes.messages.boxes;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, ErrorBoxText(grabber.Refusal(TCaptureKind::WindowFrame)));
  EXPECT_EQ(QDir(pipeline.dir.path()).entryList({QStringLiteral("shot*")}, QDir::Files),
            QStringList{QStringLiteral("shot1.bmp")});
}

// Run by the script once the Screenshot portal (xdg-desktop-portal with its wlroots backend)
// serves the session's bus: a grabber that finds no compositor of its own to copy from takes the
// portal, whose picture is the screen that grim shows, and refuses the window kinds.
TEST(WaylandPortalTest, Portal_TheWholeScreenThroughThePortalMatchesGrim) {
  const QByteArray display = qgetenv("WAYLAND_DISPLAY");
  qputenv("WAYLAND_DISPLAY", "temirio-no-compositor");
  TGrabberPipeline pipeline;
  qputenv("WAYLAND_DISPLAY", display);
  // The session bus's connection delivers the portal's signals once the event loop has run.
  QCoreApplication::processEvents();
  EXPECT_EQ(pipeline.grabber.Refusal(TCaptureKind::WholeScreen), QString());
  EXPECT_FALSE(pipeline.grabber.Refusal(TCaptureKind::ClientArea).isEmpty());
  pipeline.Capture(1);
  const auto& boxes = pipeline.fakes.messages.boxes;
  ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
  const QString grimFile = pipeline.dir.filePath(QStringLiteral("grim.png"));
  Output(QStringLiteral("grim"), {grimFile});
  ExpectSamePixels(pipeline.Shot(1), QImage(grimFile), "whole screen through the portal");
}

TEST(WaylandKeyGrabberTest, EveryHotKeyIsRefusedWithTheWayAroundIt) {
  WaylandKeyGrabber keys;
  EXPECT_EQ(keys.Grab({'A', false, true, true}, {}), TGrabResult::NotPossibleHere);
  EXPECT_EQ(keys.NotPossibleReason(),
            u"このデスクトップではホットキーを登録できません。デスクトップのキー設定で temirio "
            u"--capture … を割り当ててください");
  EXPECT_FALSE(keys.Ungrab({'A', false, true, true}));
  // The hotkey edits still read keys: evdev's A (30) is X's and Wayland's key code 38.
  EXPECT_EQ(keys.VirtualKeyOfKeyCode(38), 'A');
}

}  // namespace
}  // namespace temirio
