#include "CaptureNumbering.h"
#include "Exception.h"
#include "FakeServices.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

class CapturePipelineTest : public ::testing::Test {
 protected:
  CapturePipelineTest() {
    main.CaptureSettings.SavePath = dir.path();
    main.CaptureSettings.SaveFileName = QStringLiteral("shot");
    main.CaptureSettings.Color = 4;
  }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
  void Touch(const QString& name) { WriteFile(dir.filePath(name), {}); }

  QTemporaryDir dir;
  FakeServices fakes;
  TCaptMain main{fakes.Services(), dir.filePath(QStringLiteral("temirio.ini"))};
};

TEST_F(CapturePipelineTest, NumbersCapturesAcrossKindsAndFormats) {
  main.HookHotKey1HotKey(nullptr, 1);
  main.HookHotKey1HotKey(nullptr, 2);
  main.HookHotKey1HotKey(nullptr, 3);
  EXPECT_EQ(Files(), QStringList({"shot1.bmp", "shot2.bmp", "shot3.bmp"}));
  EXPECT_EQ(main.CaptureCount, 3);
}

TEST_F(CapturePipelineTest, NeverReplacesTheCapturesOfAnEarlierRun) {
  Touch(QStringLiteral("shot1.bmp"));
  Touch(QStringLiteral("shot2.jpg"));
  Touch(QStringLiteral("shot4.bmp"));
  main.HookHotKey1HotKey(nullptr, 1);
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(main.CaptureCount, 5);
  EXPECT_EQ(Files(), QStringList({"shot1.bmp", "shot2.jpg", "shot3.bmp", "shot4.bmp", "shot5.bmp"}));
}

TEST_F(CapturePipelineTest, TheTimerKeysCaptureNothing) {
  main.HookHotKey1HotKey(nullptr, 4);
  main.HookHotKey1HotKey(nullptr, 5);
  main.HookHotKey1HotKey(nullptr, 0);
  main.HookHotKey1HotKey(nullptr, 6);
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_EQ(main.CaptureCount, 0);
  EXPECT_TRUE(fakes.screen.grabs.empty());
}

TEST_F(CapturePipelineTest, AFailedSaveLeavesAGapInTheNumbering) {
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  EXPECT_THROW(main.HookHotKey1HotKey(nullptr, 1), Exception);
  main.CaptureSettings.SavePath = dir.path();
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(Files(), QStringList({"shot2.bmp"}));
}

// The grab borrows the grabber's buffer; the conversion reads it there, and at a depth that
// converts nothing the image copies it before the save. Either way the file holds the screen.
TEST_F(CapturePipelineTest, ACaptureReadsItsGrabWhereTheGrabberLendsIt) {
  fakes.screen.pixel = 0x00123456;
  for (const int color : {4, 9}) {
    SCOPED_TRACE(color);
    main.CaptureSettings.Color = color;
    main.HookHotKey1HotKey(nullptr, 1);
    const std::vector<std::uint8_t> file =
        ReadFileBytes(dir.filePath(QStringLiteral("shot%1.bmp").arg(main.CaptureCount)));
    ASSERT_EQ(file.size(), 54u + 64u * 48u * (color == 4 ? 3u : 4u));
    // The first and the last pixel of the rows, blue first.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.begin() + 57),
              (std::vector<std::uint8_t>{0x56, 0x34, 0x12}));
    const std::size_t last = file.size() - (color == 4 ? 3 : 4);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + last, file.begin() + last + 3),
              (std::vector<std::uint8_t>{0x56, 0x34, 0x12}));
  }
}

// What keeps captures quick (the grabber's shared memory) is given back a minute after the last
// capture, and every capture starts that minute anew.
TEST_F(CapturePipelineTest, AMinuteAfterTheLastCaptureTheGrabberRests) {
  EXPECT_EQ(main.IdleTimer.Interval(), 0);
  main.HookHotKey1HotKey(nullptr, 4);  // the delay key captures nothing
  EXPECT_EQ(main.IdleTimer.Interval(), 0);
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 60 * 1000);
  main.IdleTimer.OnTimer();
  EXPECT_EQ(fakes.screen.rests, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 0);
  main.HookHotKey1HotKey(nullptr, 1);
  EXPECT_EQ(main.IdleTimer.Interval(), 60 * 1000);
}

TEST(CaptureFileBase, UsesTheNameUnchanged) {
  EXPECT_EQ(CaptureFileBase(QStringLiteral("/capt"), QStringLiteral("shot")), QStringLiteral("/capt/shot"));
  EXPECT_EQ(CaptureFileBase(QStringLiteral("/capt/"), QStringLiteral("shot")), QStringLiteral("/capt//shot"));
  EXPECT_EQ(CaptureFileBase(QString(), QStringLiteral("shot")), QStringLiteral("shot"));
  EXPECT_EQ(CaptureFileBase(QString(), QString()), QString());
}

TEST(NextCaptureNumber, MovesOnPastNumbersInUseWithEitherExtension) {
  const QStringList taken{"a1.bmp", "a2.jpg", "a3.bmp", "a5.jpg"};
  const auto exists = [&](const QString& name) { return taken.contains(name); };
  EXPECT_EQ(NextCaptureNumber(0, QStringLiteral("a"), exists), 4);
  EXPECT_EQ(NextCaptureNumber(4, QStringLiteral("a"), exists), 6);
  EXPECT_EQ(NextCaptureNumber(0, QStringLiteral("b"), exists), 1);
}

TEST(GrabImage, TakesTheRequestedAreaAndTheScreenWhenNoWindowIsInFront) {
  FakeScreenGrabber screen;
  screen.screen = {0, 0, 40, 30};
  EXPECT_EQ(GrabImage(screen, 2)->Width(), 40);  // no window in front: the desktop
  screen.frame = TRect{5, 6, 20, 10};
  screen.client = TRect{7, 20, 16, 0};  // a window without client area
  const auto frame = GrabImage(screen, 2);
  EXPECT_EQ(frame->Width(), 20);
  EXPECT_EQ(frame->Height(), 10);
  EXPECT_EQ(frame->PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_TRUE(GrabImage(screen, 3)->Empty());
  EXPECT_TRUE(GrabImage(screen, 4)->Empty());
  EXPECT_EQ(screen.grabs, (std::vector<TRect>{{0, 0, 40, 30}, {5, 6, 20, 10}}));
}

}  // namespace
}  // namespace temirio
