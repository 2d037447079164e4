/*
 * Drives the delayed and the continuous capture of TCaptMain with fake services, and TTimer with
 * real event loops. Hotkey 4 starts the delay, 5 toggles continuous capture and 1 captures at
 * once; the tests press them by calling HookHotKey1HotKey. For TCaptMain the ticks are then called
 * by hand, so no real seconds pass. Results are read from the fake screen's grabs, the fake
 * message boxes and the timers' intervals, where 0 means stopped.
 */
#include "ErrorDisplay.h"
#include "FakeServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace temirio {
namespace {

class TimersTest : public ::testing::Test {
 protected:
  TimersTest() {
    main.CaptureSettings.SavePath = dir.path();
    main.CaptureSettings.Color = 4;
  }
  int Captures() const { return static_cast<int>(fakes.screen.grabs.size()); }
  // Calls the handler directly, past the timer's guard, so an exception from a capture would reach
  // the test itself.
  void TickDelay(int times) {
    for (int i = 0; i < times; ++i) main.DelayTimerTimer();
  }
  void TickSequence(int times) {
    for (int i = 0; i < times; ++i) main.SequenceTimerTimer();
  }

  QTemporaryDir dir;
  FakeServices fakes;
  // Declared last because its initializer uses both dir and fakes; members are built in order of
  // declaration.
  TCaptMain main{fakes.Services(), dir.filePath(QStringLiteral("temirio.ini"))};
};

TEST_F(TimersTest, TheDelayKeyCapturesAtTheTickAfterTheCountReachesDelayTime) {
  main.CaptureSettings.DelayTime = 5;
  main.HookHotKey1HotKey(nullptr, 4);
  EXPECT_EQ(main.DelayTimer.Interval(), 1000);
  // Five ticks only bring the count to 5; the sixth finds it reached, captures, stops the timer
  // and clears the count.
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
  // The count is 8 by now, already past 3, so a check for equality alone would never fire.
  main.CaptureSettings.DelayTime = 3;
  TickDelay(1);
  EXPECT_EQ(Captures(), 1);
}

TEST_F(TimersTest, TheSequenceKeyTogglesAndCapturesEveryDelayTimePlusOneTicks) {
  main.CaptureSettings.DelayTime = 2;
  main.HookHotKey1HotKey(nullptr, 5);
  EXPECT_TRUE(main.SequenceRunning);
  EXPECT_EQ(main.SequenceTimer.Interval(), 1000);
  // With DelayTime 2 a round takes three ticks, two to count and one to capture, so captures fall
  // on ticks 3, 6 and 9.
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

// DelayTime 1 means a capture every second tick, so four ticks give two failures. The fake box
// returns at once, which is why the second failure gets a box too.
TEST_F(TimersTest, AFailingCaptureOfContinuousCaptureIsShownAndCaptureGoesOn) {
  main.CaptureSettings.DelayTime = 1;
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  main.HookHotKey1HotKey(nullptr, 5);
  // Through the timer's own guard, as a real tick runs it.
  for (int i = 0; i < 4; ++i) main.SequenceTimer.OnTimer();
  EXPECT_EQ(fakes.messages.boxes.size(), 2u);
  EXPECT_TRUE(main.SequenceRunning);
  EXPECT_EQ(main.SequenceTimer.Interval(), 1000);
}

// Continuous capture into a folder that is gone fails every few seconds while nobody is there to
// answer: the box of a failure stays the only one until it is closed, and capture goes on.
TEST_F(TimersTest, ATimedCaptureThatFailsAgainWhileItsBoxIsOpenOpensNoSecondBox) {
  main.CaptureSettings.DelayTime = 1;
  main.CaptureSettings.SavePath = dir.filePath(QStringLiteral("missing"));
  main.HookHotKey1HotKey(nullptr, 5);
  int attemptsWhileOpen = -1;
  std::size_t boxesWhileOpen = 0;
  bool opened = false;
  fakes.messages.onShow = [&] {
    // The hotkey's box further down calls onShow again; the flag keeps that call from starting
    // another round.
    if (std::exchange(opened, true)) return;
    const int before = Captures();
    // Six ticks make three attempts only if the count was back at 0 before the box opened. A
    // failed save still counts, since the grab comes before it.
    for (int i = 0; i < 6; ++i) main.SequenceTimer.OnTimer();
    attemptsWhileOpen = Captures() - before;
    // A capture the user asks for while the box is up is answered with a box of its own.
    RunGuarded(fakes.messages, [&] { main.HookHotKey1HotKey(nullptr, 1); });
    boxesWhileOpen = fakes.messages.boxes.size();
  };
  // The second tick captures and fails, and onShow runs inside that tick.
  for (int i = 0; i < 2; ++i) main.SequenceTimer.OnTimer();
  EXPECT_EQ(attemptsWhileOpen, 3);
  EXPECT_EQ(boxesWhileOpen, 2u) << "the timed failure's box and the hotkey capture's";
  EXPECT_EQ(fakes.messages.boxes.size(), 2u);
  EXPECT_TRUE(main.SequenceRunning);

  // Once it is closed, the next failure is shown again.
  for (int i = 0; i < 2; ++i) main.SequenceTimer.OnTimer();
  EXPECT_EQ(fakes.messages.boxes.size(), 3u);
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
  // Ends the loop if the ticks never come, so the test fails instead of hanging.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 3);
  timer.SetInterval(0);
  // Long enough for several ticks of 10 ms, had the timer not stopped.
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 3);
}

// A tick whose handler opens a box runs the box's modal loop inside the handler; the timer
// must go on ticking in it.
TEST(TTimer, TicksOnInsideAModalLoopOfItsOwnHandler) {
  TTimer timer;
  int ticks = 0;
  int nested = 0;
  timer.OnTimer = [&] {
    // Only the first tick opens the loop; later ones are counted and return, so loops do not pile
    // up.
    if (++ticks > 1) {
      ++nested;
      return;
    }
    QEventLoop box;
    // Lets the test end with a failure if the timer stalls inside the box.
    QTimer::singleShot(10000, &box, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
      if (nested >= 3) box.quit();
    });
    poll.start(5);
    box.exec();
  };
  timer.SetInterval(20);
  QElapsedTimer waited;
  // The first tick returns to this wait only after its box has closed, so nested is final when it
  // is checked.
  waited.start();
  while (ticks == 0 && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_GE(nested, 3) << "the box's loop stopped the timer that opened it";
}

}  // namespace
}  // namespace temirio
