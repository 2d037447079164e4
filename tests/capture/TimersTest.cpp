/*
 * Checks delayed and continuous capture against fake services, calling the timer handlers by hand
 * so that seconds pass at once. Hotkey index 4 starts the delay and index 5 toggles the sequence;
 * both count in ElapsedSeconds and compare it with DelayTime at a tick. The grabs recorded by the
 * fake screen show when a capture came. The last test alone runs a TTimer in a real event loop.
 */
#include "FakeServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

class TimersTest : public ::testing::Test {
 protected:
  TimersTest() {
    main.CaptureSettings.SavePath = dir.path();
    main.CaptureSettings.Color = 4;
  }
  int Captures() const { return static_cast<int>(fakes.screen.grabs.size()); }
  void TickDelay(int times) {
    for (int i = 0; i < times; ++i) main.DelayTimerTimer();
  }
  void TickSequence(int times) {
    for (int i = 0; i < times; ++i) main.SequenceTimerTimer();
  }

  QTemporaryDir dir;
  FakeServices fakes;
  TCaptMain main{fakes.Services(), dir.filePath(QStringLiteral("temirio.ini"))};
};

// Five ticks bring the count to 5 without a capture; the sixth finds it reached, captures, and
// sets count and interval back to 0.
TEST_F(TimersTest, TheDelayKeyCapturesAtTheTickAfterTheCountReachesDelayTime) {
  main.CaptureSettings.DelayTime = 5;
  main.HookHotKey1HotKey(nullptr, 4);
  EXPECT_EQ(main.DelayTimer.Interval(), 1000);
  TickDelay(5);
  EXPECT_EQ(main.ElapsedSeconds, 5);
  EXPECT_EQ(Captures(), 0);
  main.HookHotKey1HotKey(nullptr, 4);  // a second press changes nothing
  TickDelay(1);
  EXPECT_EQ(Captures(), 1);
  EXPECT_EQ(main.DelayTimer.Interval(), 0);
  EXPECT_EQ(main.ElapsedSeconds, 0);
  EXPECT_EQ(main.CaptureCount, 1);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("1.bmp"))));
}

// The second pass presses the key while the timer of the first still runs; in both, the count
// stays 0 through ten ticks.
TEST_F(TimersTest, ADelayTimeOfZeroOrBelowCapturesNothingAndKeepsTicking) {
  for (const int delay : {0, -3}) {
    main.CaptureSettings.DelayTime = delay;
    main.HookHotKey1HotKey(nullptr, 4);
    TickDelay(10);
    EXPECT_EQ(Captures(), 0);
    EXPECT_EQ(main.ElapsedSeconds, 0);
    EXPECT_EQ(main.DelayTimer.Interval(), 1000);
  }
}

TEST_F(TimersTest, ACountBeyondALoweredDelayTimeCountsAsReached) {
  main.CaptureSettings.DelayTime = 10;
  main.HookHotKey1HotKey(nullptr, 4);
  TickDelay(8);
  main.CaptureSettings.DelayTime = 3;
  // The count stands at 8 and the limit is now 3, so a test for equality would never fire here.
  TickDelay(1);
  EXPECT_EQ(Captures(), 1);
}

TEST_F(TimersTest, TheSequenceKeyTogglesAndCapturesEveryDelayTimePlusOneTicks) {
  main.CaptureSettings.DelayTime = 2;
  main.HookHotKey1HotKey(nullptr, 5);
  EXPECT_TRUE(main.SequenceRunning);
  EXPECT_EQ(main.SequenceTimer.Interval(), 1000);
  // With DelayTime 2 the captures come at ticks 3, 6 and 9.
  TickSequence(9);
  EXPECT_EQ(Captures(), 3);
  EXPECT_EQ(main.SequenceTimer.Interval(), 1000);
  main.HookHotKey1HotKey(nullptr, 5);
  EXPECT_FALSE(main.SequenceRunning);
  EXPECT_EQ(main.SequenceTimer.Interval(), 0);
  main.HookHotKey1HotKey(nullptr, 5);
  EXPECT_TRUE(main.SequenceRunning);
}

TEST_F(TimersTest, SwitchingContinuousCaptureOnResetsAPendingDelaysCount) {
  main.CaptureSettings.DelayTime = 5;
  main.HookHotKey1HotKey(nullptr, 4);
  TickDelay(4);
  main.HookHotKey1HotKey(nullptr, 5);
  EXPECT_EQ(main.ElapsedSeconds, 0);
}

TEST_F(TimersTest, AFailingCaptureOfContinuousCaptureIsShownAndCaptureGoesOn) {
  main.CaptureSettings.DelayTime = 1;
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  main.HookHotKey1HotKey(nullptr, 5);
  // Through the timer's own guard, as a real tick runs it.
  for (int i = 0; i < 4; ++i) main.SequenceTimer.OnTimer();
  // DelayTime 1 makes every second tick capture, so four ticks give two failures and one box for
  // each.
  EXPECT_EQ(fakes.messages.boxes.size(), 2u);
  EXPECT_TRUE(main.SequenceRunning);
  EXPECT_EQ(main.SequenceTimer.Interval(), 1000);
}

TEST_F(TimersTest, PausingStopsNeitherTimer) {
  main.CaptureSettings.DelayTime = 1;
  main.HookHotKey1HotKey(nullptr, 4);
  main.HookHotKey1HotKey(nullptr, 5);
  main.TogglePause();
  EXPECT_EQ(main.DelayTimer.Interval(), 1000);
  EXPECT_EQ(main.SequenceTimer.Interval(), 1000);
}

TEST(TTimer, RunsWhileItsIntervalIsNotZero) {
  TTimer timer;
  QEventLoop loop;
  int ticks = 0;
  timer.OnTimer = [&] {
    if (++ticks == 3) loop.quit();
  };
  EXPECT_EQ(timer.Interval(), 0);
  timer.SetInterval(10);
  // Ends the loop if the ticks never come, so that a broken timer fails the test and does not hang
  // it.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 3);
  timer.SetInterval(0);
  // Five intervals' worth of time, in which a stopped timer must add no tick.
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace temirio
