#include <QApplication>
#include <gtest/gtest.h>

// Tests that need Qt but no X server run on the offscreen platform; the end-to-end runner
// chooses xcb itself.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
