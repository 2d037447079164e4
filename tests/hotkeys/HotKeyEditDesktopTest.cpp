// The hotkey edit on a real X server, typed into with xdotool as a user types.
#include "DesktopTools.h"
#include "HotKey.h"
#include "XcbKeyGrabber.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace temirio {
namespace {


struct TTyped {
  const char* keys;  // as xdotool names them
  TShortCut value;
  const char* text;
};

// Keys that read the same by their keysym and by the key grabber's keyboard.
const std::vector<TTyped> kTyped{
    {"ctrl+alt+z", 0xC05A, "Ctrl+Alt+Z"},
    {"shift+ctrl+F1", 0x6070, "Shift+Ctrl+F1"},
    {"shift+alt+b", 0xA042, "Shift+Alt+B"},  // the Alt key reads Meta with Shift held
    {"ctrl+alt+Insert", 0xC02D, "Ctrl+Alt+Ins"},  // Ctrl+Alt+Left is the desktop's
    {"alt+c", 0x8043, "Alt+C"},
    {"a", 0x8043, "Alt+C"},
    {"shift+a", 0x8043, "Alt+C"},
    {"BackSpace", 0, ""},
};

// Types each of `typed` into a hotkey edit that reads keys with `keys`, and checks its value.
void TypeIntoAnEdit(const IKeyGrabber* keys, const std::vector<TTyped>& typed) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("hotkey edit"));
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new THotKey;
  edit->SetKeyTranslator(keys);
  auto* close = new QPushButton(QStringLiteral("閉じる(&C)"));
  layout->addWidget(edit);
  layout->addWidget(close);
  int closeClicks = 0;
  QObject::connect(close, &QPushButton::clicked, [&] { ++closeClicks; });
  edit->setFocus();
  window.show();
  Xdotool({"search", "--sync", "--name", "^hotkey edit$", "windowactivate", "--sync"});
  ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow() && edit->hasFocus(); }));

  for (const TTyped& c : typed) {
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

TEST(HotKeyEditDesktopTest, TypedCombinationsBecomeItsValue) { TypeIntoAnEdit(nullptr, kTyped); }

TEST(HotKeyEditDesktopTest, WithTheKeyGrabbersKeyboardShiftChangesNoKey) {
  XcbKeyGrabber grabber;
  std::vector<TTyped> typed = kTyped;
  typed.insert(typed.end(), {
                                {"shift+ctrl+1", 0x6031, "Shift+Ctrl+1"},
                                {"shift+alt+comma", 0xA0BC, "Shift+Alt+,"},
                                // The key a grab of the keypad's 4 takes, Num Lock or not.
                                {"ctrl+alt+KP_Left", 0xC064, "Ctrl+Alt+4"},
                                {"KP_Delete", 0, ""},
                            });
  TypeIntoAnEdit(&grabber, typed);
}

// A Latin and a Cyrillic layout, the Cyrillic one chosen, while it lives.
class TCyrillicLayout {
 public:
  TCyrillicLayout() {
    // The option puts the group switch on a key, so that xdotool presses it as a user would.
    RunTool(QStringLiteral("setxkbmap"), {"-layout", "us,ru", "-option", "grp:caps_toggle"});
    Xdotool({"key", "ISO_Next_Group"});
  }
  ~TCyrillicLayout() {
    RunTool(QStringLiteral("setxkbmap"), {"-layout", "us", "-option", ""});
  }
};

TEST(HotKeyEditDesktopTest, WithTheKeyGrabbersKeyboardALetterOnAnotherLayoutIsItsKey) {
  const TCyrillicLayout layout;
  XcbKeyGrabber grabber;
  TypeIntoAnEdit(&grabber, {{"ctrl+alt+Cyrillic_ef", 0xC041, "Ctrl+Alt+A"}});
}

}  // namespace
}  // namespace temirio
