// The hotkey edit fed key events as Qt builds them on xcb: the X keycode as the native scan code,
// the keysym as the native virtual key, and the modifiers as they were before the key went down.
#include "DesktopTools.h"
#include "FakeKeyGrabber.h"
#include "HotKey.h"
#include "VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace temirio {
namespace {

// A key as the X server reports it with the modifiers held at the time; keycode 0 for a key the
// keyboard below does not have.
struct TKey {
  Qt::Key key;
  TKeySym keySym;
  bool keypad = false;
  std::uint32_t keyCode = 0;
};

const TKey kShift{Qt::Key_Shift, XK_Shift_L, false, 50};
const TKey kCtrl{Qt::Key_Control, XK_Control_L, false, 37};
const TKey kAlt{Qt::Key_Alt, XK_Alt_L, false, 64};
const TKey kAltWithShift{Qt::Key_Meta, XK_Meta_L, false, 64};  // the Alt key's second level
const TKey kA{Qt::Key_A, XK_a, false, 38};
const TKey kAWithShift{Qt::Key_A, XK_A, false, 38};

// Some keys of a PC keyboard, with the key codes whose grabs take them.
const std::map<std::uint32_t, std::uint16_t> kKeyboard{
    {10, 0x31},  // 1 and !
    {37, 0x11},  // Ctrl
    {38, 0x41},  // A, and the Cyrillic ef
    {50, 0x10},  // Shift
    {59, 0xBC},  // comma and <
    {64, 0x12},  // Alt
    {83, 0x64},  // the keypad's 4 and Left
    {91, 0x6E},  // the keypad's decimal point and Delete
};

// Presses and releases keys on the focused widget, keeping track of the modifiers held.
class TKeyboard {
 public:
  void Down(const TKey& key) { Send(QEvent::KeyPress, key); }
  void Up(const TKey& key) { Send(QEvent::KeyRelease, key); }

  // Holds `modifiers` in order, taps `key`, and lets go in reverse order.
  void Type(const std::vector<TKey>& modifiers, const TKey& key) {
    for (const TKey& modifier : modifiers) Down(modifier);
    Down(key);
    Up(key);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Up(*it);
  }

 private:
  static Qt::KeyboardModifier ModifierOf(TKeySym keySym) {
    switch (keySym) {
      case XK_Shift_L:
        return Qt::ShiftModifier;
      case XK_Control_L:
        return Qt::ControlModifier;
      case XK_Alt_L:
      case XK_Meta_L:
        return Qt::AltModifier;  // both are the key that sets Mod1
      default:
        return Qt::NoModifier;
    }
  }

  void Send(QEvent::Type type, const TKey& key) {
    Qt::KeyboardModifiers modifiers = held_;
    if (key.keypad) modifiers |= Qt::KeypadModifier;
    QWidget* focus = QApplication::focusWidget();
    // A press goes to the shortcut map first, as Qt's own key delivery and QTest's do, and
    // reaches the focus widget only when no shortcut takes it.
    const Qt::KeyboardModifiers after = QKeyEvent(type, key.key, modifiers).modifiers();
    const bool shortcut =
        type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(focus, 0, key.key, after);
    if (!shortcut) {
      QKeyEvent event(type, key.key, modifiers, key.keyCode, key.keySym, 0);
      QApplication::sendEvent(focus, &event);
    }
    if (const Qt::KeyboardModifier modifier = ModifierOf(key.keySym)) {
      held_.setFlag(modifier, type == QEvent::KeyPress);
    }
  }

  Qt::KeyboardModifiers held_;
};

class HotKeyEditTest : public ::testing::Test {
 protected:
  HotKeyEditTest() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&before);
    layout->addWidget(&edit);
    layout->addWidget(&after);
    for (const char* text : {"&OK", "閉じる(&C)", "更新(&R)", "ヘルプ(&H)"}) {
      auto* button = new QPushButton(QString::fromUtf8(text));
      QObject::connect(button, &QPushButton::clicked, [this, text] { clicked.push_back(text); });
      layout->addWidget(button);
    }
  }

  void ShowWithFocusIn(QWidget& widget) {
    widget.setFocus();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), &widget);
  }

  QWidget window;
  QLineEdit before;
  THotKey edit;
  QLineEdit after;
  std::vector<const char*> clicked;
  TKeyboard keyboard;
  FakeKeyGrabber grabber;
};

TEST_F(HotKeyEditTest, TakesCombinationsWithCtrlOrAltAndRefusesTheRest) {
  const struct {
    const char* what;
    TShortCut start;
    std::vector<TKey> modifiers;
    TKey key;
    TShortCut value;
    const char* text;
  } cases[] = {
      {"Ctrl+Alt with a letter", 0, {kCtrl, kAlt}, kA, 0xC041, "Ctrl+Alt+A"},
      {"Shift+Ctrl with a function key", 0, {kShift, kCtrl}, {Qt::Key_F1, XK_F1}, 0x6070,
       "Shift+Ctrl+F1"},
      {"Shift+Alt, the Alt key reading Meta", 0, {kShift, kAltWithShift},
       {Qt::Key_B, XK_B}, 0xA042, "Shift+Alt+B"},
      {"the arrow block's Left, an extended key, as its bare code", 0, {kCtrl, kAlt},
       {Qt::Key_Left, XK_Left}, 0xC025, "Ctrl+Alt+Left"},
      {"the keypad's Left, a key the grabber does not know, by its keysym", 0, {kCtrl, kAlt},
       {Qt::Key_Left, XK_KP_Left, true}, 0xC025, "Ctrl+Alt+Left"},
      {"the keypad's Left as the grabber takes that key", 0, {kCtrl, kAlt},
       {Qt::Key_Left, XK_KP_Left, true, 83}, 0xC064, "Ctrl+Alt+4"},
      {"Shift with a digit is the digit's key, not the sign it types", 0, {kShift, kCtrl},
       {Qt::Key_Exclam, XK_exclam, false, 10}, 0x6031, "Shift+Ctrl+1"},
      {"Shift with punctuation", 0, {kShift, kAlt}, {Qt::Key_Less, XK_less, false, 59}, 0xA0BC,
       "Shift+Alt+,"},
      {"a letter typed on a Cyrillic layout is its key's letter", 0, {kCtrl, kAlt},
       {Qt::Key_unknown, XK_Cyrillic_ef, false, 38}, 0xC041, "Ctrl+Alt+A"},
      {"Ctrl with Backspace", 0xC041, {kCtrl}, {Qt::Key_Backspace, XK_BackSpace}, 0x4008,
       "Ctrl+BkSp"},
      {"Ctrl with Tab", 0, {kCtrl}, {Qt::Key_Tab, XK_Tab}, 0x4009, "Ctrl+Tab"},
      {"a new combination replaces the old", 0xC041, {kAlt}, {Qt::Key_Z, XK_z}, 0x805A,
       "Alt+Z"},
      {"a letter alone is refused", 0xC041, {}, kA, 0xC041, "Ctrl+Alt+A"},
      {"a letter with Shift alone is refused", 0xC041, {kShift}, kAWithShift, 0xC041,
       "Ctrl+Alt+A"},
      {"Enter alone is refused", 0xC041, {}, {Qt::Key_Return, XK_Return}, 0xC041, "Ctrl+Alt+A"},
      {"Escape alone is refused", 0xC041, {}, {Qt::Key_Escape, XK_Escape}, 0xC041,
       "Ctrl+Alt+A"},
      {"Shift with Backspace is refused", 0xC041, {kShift}, {Qt::Key_Backspace, XK_BackSpace},
       0xC041, "Ctrl+Alt+A"},
      {"a key no code stands for is refused", 0xC041, {kCtrl, kAlt},
       {Qt::Key_Dead_Acute, XK_dead_acute}, 0xC041, "Ctrl+Alt+A"},
      {"Backspace alone empties the edit", 0xC041, {}, {Qt::Key_Backspace, XK_BackSpace}, 0,
       ""},
      {"Delete alone empties the edit", 0xC041, {}, {Qt::Key_Delete, XK_Delete}, 0, ""},
      {"the keypad's Delete alone too, by what it types", 0x4030, {},
       {Qt::Key_Delete, XK_KP_Delete, true, 91}, 0, ""},
  };
  grabber.virtualKeys = kKeyboard;
  edit.SetKeyTranslator(&grabber);
  ShowWithFocusIn(edit);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    edit.SetHotKey(c.start);
    keyboard.Type(c.modifiers, c.key);
    EXPECT_EQ(edit.HotKey(), c.value);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text));
    EXPECT_EQ(QApplication::focusWidget(), &edit);
  }
}

TEST_F(HotKeyEditTest, ShowsTheModifiersHeldUntilAKeyComes) {
  ShowWithFocusIn(edit);
  keyboard.Down(kCtrl);
  EXPECT_EQ(edit.text(), "Ctrl+");
  keyboard.Down(kAlt);
  EXPECT_EQ(edit.text(), "Ctrl+Alt+");
  keyboard.Down(kShift);
  EXPECT_EQ(edit.text(), "Shift+Ctrl+Alt+");
  keyboard.Up(kShift);
  EXPECT_EQ(edit.text(), "Ctrl+Alt+");
  EXPECT_EQ(edit.HotKey(), 0);
  keyboard.Down(kA);
  keyboard.Up(kA);
  EXPECT_EQ(edit.text(), "Ctrl+Alt+A");
  // Once a key has come, letting go of the modifiers leaves the combination shown.
  keyboard.Up(kAlt);
  EXPECT_EQ(edit.text(), "Ctrl+Alt+A");
  keyboard.Up(kCtrl);
  EXPECT_EQ(edit.text(), "Ctrl+Alt+A");
  // Modifiers pressed and let go without a key change nothing.
  keyboard.Down(kShift);
  keyboard.Down(kAltWithShift);
  EXPECT_EQ(edit.text(), "Shift+Alt+");
  keyboard.Up(kAltWithShift);
  EXPECT_EQ(edit.text(), "Shift+");
  keyboard.Up(kShift);
  EXPECT_EQ(edit.text(), "Ctrl+Alt+A");
  EXPECT_EQ(edit.HotKey(), 0xC041);
  // The focus leaving while a modifier is held takes its display along.
  keyboard.Down(kCtrl);
  after.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(edit.text(), "Ctrl+Alt+A");
}

TEST_F(HotKeyEditTest, AWrittenValueReadsBackUnchanged) {
  const std::vector<TShortCut> values{0xC041, 0x6070, 0x8087, 0xE0BA, 0x4020, 0x6025, 0};
  for (const TShortCut value : values) {
    SCOPED_TRACE(value);
    edit.SetHotKey(value);
    EXPECT_EQ(edit.HotKey(), value);
    EXPECT_EQ(edit.text(), FormatShortCut(value));
  }
}

TEST_F(HotKeyEditTest, TabAndShiftTabMoveTheFocus) {
  ShowWithFocusIn(edit);
  edit.SetHotKey(0xC041);
  keyboard.Type({}, {Qt::Key_Tab, XK_Tab});
  EXPECT_EQ(QApplication::focusWidget(), &after);
  edit.setFocus(Qt::TabFocusReason);
  keyboard.Type({kShift}, {Qt::Key_Backtab, XK_ISO_Left_Tab});
  EXPECT_EQ(QApplication::focusWidget(), &before);
  EXPECT_EQ(edit.HotKey(), 0xC041);
}

TEST_F(HotKeyEditTest, MnemonicsBecomeItsValueWhileItHasTheFocus) {
  const struct {
    TKey key;
    const char* button;
  } cases[] = {
      {{Qt::Key_O, XK_o}, "&OK"},
      {{Qt::Key_C, XK_c}, "閉じる(&C)"},
      {{Qt::Key_R, XK_r}, "更新(&R)"},
      {{Qt::Key_H, XK_h}, "ヘルプ(&H)"},
  };
  ShowWithFocusIn(edit);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    edit.setFocus(Qt::TabFocusReason);
    keyboard.Type({kAlt}, c.key);
    EXPECT_EQ(edit.HotKey(), scAlt | KeySymToVirtualKey(c.key.keySym));
    EXPECT_TRUE(clicked.empty());
    // Elsewhere in the window the same keys press the button, so the test could see a press. A
    // button pressed by its mnemonic reports the click a moment later; by then a click from the
    // edit's turn would have come too.
    before.setFocus(Qt::TabFocusReason);
    keyboard.Type({kAlt}, c.key);
    ASSERT_TRUE(WaitFor([&] { return !clicked.empty(); }));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_STREQ(clicked.front(), c.button);
    clicked.clear();
  }
}

TEST_F(HotKeyEditTest, EnteringIsTheFocusArrivingFromInsideTheWindow) {
  QSignalSpy entered(&edit, &THotKey::Entered);
  ShowWithFocusIn(edit);
  EXPECT_EQ(entered.size(), 1) << "the window's first focus";
  keyboard.Type({}, {Qt::Key_Tab, XK_Tab});
  keyboard.Type({kShift}, {Qt::Key_Backtab, XK_ISO_Left_Tab});
  EXPECT_EQ(entered.size(), 2) << "Shift+Tab";
  before.setFocus(Qt::TabFocusReason);
  QTest::mouseClick(&edit, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), &edit);
  EXPECT_EQ(entered.size(), 3) << "a click";

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(QApplication::focusWidget(), &edit);
  EXPECT_EQ(entered.size(), 3) << "the window activated again";
}

TEST_F(HotKeyEditTest, ARefusalIsShownInRedWithItsReason) {
  const QColor normal = edit.palette().color(QPalette::Text);
  ASSERT_NE(normal, QColor(Qt::red));
  edit.SetRefusal(QStringLiteral("ほかのプログラムが使用しています"));
  EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(edit.toolTip(), QStringLiteral("ほかのプログラムが使用しています"));
  edit.SetRefusal(QString());
  EXPECT_EQ(edit.palette().color(QPalette::Text), normal);
  EXPECT_TRUE(edit.toolTip().isEmpty());
}

}  // namespace
}  // namespace temirio
