#include "Bitmap.h"
#include "Exception.h"
#include "XcbScreenGrabber.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace temirio;

// The program makes its grabber at start-up, whatever the display; only a grab may fail, and it
// must say why in words the user can act on.
TEST(XcbScreenGrabberNoServerTest, EveryCallFailsWithAClearTextWhenNoServerAnswers) {
  for (const char* display : {"", ":59999"}) {
    SCOPED_TRACE(display);
    ASSERT_EQ(setenv("DISPLAY", display, 1), 0);
    XcbScreenGrabber grabber;
    TBitmap image(4, 4);
    const auto expectNoServer = [&](const auto& call) {
      try {
        call();
        ADD_FAILURE() << "no error";
      } catch (const Exception& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("X サーバー"))) << error.what();
      }
    };
    expectNoServer([&] { grabber.PrimaryScreen(); });
    expectNoServer([&] { grabber.ForegroundWindowFrame(); });
    expectNoServer([&] { grabber.Grab({0, 0, 4, 4}, image); });
  }
}
