// The hotkey edit on a real X server, typed into with xdotool as a user types.
#include "DesktopTools.h"
#include "HotKey.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace temirio {
namespace {


TEST(HotKeyEditDesktopTest, TypedCombinationsBecomeItsValue) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("hotkey edit"));
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new THotKey;
  auto* close = new QPushButton(QStringLiteral("閉じる(&C)"));
  layout->addWidget(edit);
  layout->addWidget(close);
  int closeClicks = 0;
  QObject::connect(close, &QPushButton::clicked, [&] { ++closeClicks; });
  edit->setFocus();
  window.show();
  Xdotool({"search", "--sync", "--name", "^hotkey edit$", "windowactivate", "--sync"});
  ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow() && edit->hasFocus(); }));

  const struct {
    const char* keys;
    TShortCut value;
    const char* text;
  } cases[] = {
      {"ctrl+alt+z", 0xC05A, "Ctrl+Alt+Z"},
      {"shift+ctrl+F1", 0x6070, "Shift+Ctrl+F1"},
      {"shift+alt+b", 0xA042, "Shift+Alt+B"},  // the Alt key reads Meta with Shift held
      {"ctrl+alt+Insert", 0xC02D, "Ctrl+Alt+Ins"},  // Ctrl+Alt+Left is the desktop's
      {"alt+c", 0x8043, "Alt+C"},
      {"a", 0x8043, "Alt+C"},
      {"shift+a", 0x8043, "Alt+C"},
      {"BackSpace", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Xdotool({"key", c.keys});
    EXPECT_TRUE(WaitFor([&] { return edit->HotKey() == c.value; })) << std::hex << edit->HotKey();
    // The release of the last modifier has been read once the text is the value's again.
    EXPECT_TRUE(WaitFor([&] { return edit->text() == QLatin1StringView(c.text); }))
        << edit->text().toStdString();
  }
  // A button pressed by its mnemonic reports its click a moment later.
  QThread::msleep(300);
  QCoreApplication::processEvents();
  EXPECT_EQ(closeClicks, 0);
  EXPECT_TRUE(edit->hasFocus());
}

}  // namespace
}  // namespace temirio
