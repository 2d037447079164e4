#include "TerminationSignals.h"

#include <QCoreApplication>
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

TEST(TerminationSignalsTest, SignalsAfterTheEndAreIgnoredInsteadOfKillingTheProcess) {
  { const TTerminationSignals termination([] {}); }
  std::raise(SIGTERM);
  std::raise(SIGINT);
  std::raise(SIGHUP);
  SUCCEED() << "still running";
}

}  // namespace
}  // namespace temirio
