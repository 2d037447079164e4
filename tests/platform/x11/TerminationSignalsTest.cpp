#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace temirio {
namespace {

TEST(TerminationSignalsTest, ASignalStormIsOneCallAndLeavesErrnoAsItWas) {
  int calls = 0;
  const TTerminationSignals termination([&] { ++calls; });
  // Enough signals to fill the pipe, so that the handler's write fails with EAGAIN.
  for (int i = 0; i < 300000; ++i) std::raise(i % 2 ? SIGTERM : SIGHUP);
  errno = EDOM;
  std::raise(SIGINT);
  EXPECT_EQ(errno, EDOM);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
}

// The first signal's handler may show a box, whose loop runs inside it: a second signal must
// still come through, to end the program at once.
TEST(TerminationSignalsTest, ASignalWhileTheHandlerOfTheFirstWaitsInABoxIsDelivered) {
  int calls = 0;
  bool secondCameInTheBox = false;
  const TTerminationSignals termination([&] {
    if (++calls > 1) {
      secondCameInTheBox = true;
      return;
    }
    QEventLoop box;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
      if (secondCameInTheBox) box.quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &box, &QEventLoop::quit);
    box.exec();
  });
  std::raise(SIGTERM);
  QElapsedTimer waited;
  waited.start();
  while (calls == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(secondCameInTheBox);
  EXPECT_EQ(calls, 2);
}

TEST(TerminationSignalsTest, SignalsAfterTheEndAreIgnoredInsteadOfKillingTheProcess) {
  { const TTerminationSignals termination([] {}); }
  std::raise(SIGTERM);
  std::raise(SIGINT);
  std::raise(SIGHUP);
  SUCCEED() << "still running";
}

}  // namespace
}  // namespace temirio
