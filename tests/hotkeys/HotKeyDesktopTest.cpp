// System-wide hotkeys on a real X server, pressed through XTEST by xdotool as a user would press
// them while another program's window has the focus.
#include "DesktopTools.h"
#include "FakeMessageBoxes.h"
#include "Hkhotkey.h"
#include "XcbKeyGrabber.h"
#include "XcbReply.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
// xcb's XKB header names a structure member "explicit", a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <functional>
#include <memory>

namespace temirio {
namespace {

constexpr std::uint32_t kKeySymA = 0x61;
constexpr std::uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr TShortCut kCtrlAltA = 0xC041;

bool LockIsOn(const char* name) {
  const QString state = RunTool(QStringLiteral("xset"), {QStringLiteral("q")});
  const QRegularExpression on(QStringLiteral("%1:\\s+on").arg(QLatin1StringView(name)));
  return state.contains(on);
}

// Another program on the desktop, with its own connection to the X server.
class OtherClient {
 public:
  OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(connection_); }

  // The first key whose first level is `keySym`.
  xcb_keycode_t KeyCodeOf(std::uint32_t keySym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const XcbReply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!reply) return 0;
    const xcb_keysym_t* keySyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    for (int i = 0; i < count; ++i) {
      if (keySyms[i * reply->keysyms_per_keycode] == keySym) {
        return static_cast<xcb_keycode_t>(setup->min_keycode + i);
      }
    }
    return 0;
  }

  // True when the server let this client grab the key.
  bool Grab(std::uint16_t modifiers, std::uint32_t keySym = kKeySymA) {
    const XcbError error(
        xcb_request_check(connection_,
                          xcb_grab_key_checked(connection_, 0, root_, modifiers, KeyCodeOf(keySym),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    return !error;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

class HotKeyDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A window of another program takes the keyboard focus.
    focusWindow = new QProcess;
    focusWindow->start(QStringLiteral("xlogo"), {});
    ASSERT_TRUE(focusWindow->waitForStarted());
    Xdotool({"search", "--sync", "--class", "xlogo", "windowactivate", "--sync"});
  }
  static void TearDownTestSuite() {
    focusWindow->kill();
    focusWindow->waitForFinished();
    delete focusWindow;
  }

  HotKeyDesktopTest() {
    hotKey.OnHotKey = [this](QObject*, int Index) { presses.push_back(Index); };
  }
  ~HotKeyDesktopTest() override {
    // The next test starts with every lock off.
    if (LockIsOn("Caps Lock")) Xdotool({"key", "Caps_Lock"});
    if (LockIsOn("Num Lock")) Xdotool({"key", "Num_Lock"});
  }

  bool PressUntil(std::size_t count) {
    Xdotool({"key", "ctrl+alt+a"});
    return WaitFor([&] { return presses.size() >= count; });
  }

  static inline QProcess* focusWindow = nullptr;
  XcbKeyGrabber keys;
  FakeMessageBoxes messages;
  QWidget owner;
  THookHotKey hotKey{&owner, keys, messages};
  std::vector<int> presses;
};

TEST_F(HotKeyDesktopTest, APressReachesTheHandlerWhateverLocksAreOn) {
  ASSERT_TRUE(hotKey.RegisterShortCut(3, kCtrlAltA));
  ASSERT_TRUE(PressUntil(1));
  Xdotool({"key", "Num_Lock"});
  ASSERT_TRUE(LockIsOn("Num Lock"));
  ASSERT_TRUE(PressUntil(2));
  Xdotool({"key", "Caps_Lock"});
  ASSERT_TRUE(LockIsOn("Caps Lock"));
  ASSERT_TRUE(PressUntil(3));
  EXPECT_EQ(presses, (std::vector<int>{3, 3, 3}));
}

// Asks the server for XKB's detectable auto-repeat on Qt's connection, or back to the core
// repeat (a release and a press at each repeat); true when the server agreed.
bool SetDetectableAutoRepeat(bool on) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  const XcbReply<xcb_xkb_per_client_flags_reply_t> reply(xcb_xkb_per_client_flags_reply(
      x11->connection(),
      xcb_xkb_per_client_flags(x11->connection(), XCB_XKB_ID_USE_CORE_KBD, flag, on ? flag : 0, 0,
                               0, 0),
      nullptr));
  return reply && ((reply->value & flag) != 0) == on;
}

// A held combination is one press, however long the key repeats and whichever way the server
// reports the repeats; the next press counts again.
TEST_F(HotKeyDesktopTest, AHeldKeyPressesOnce) {
  ASSERT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
  for (const bool detectable : {false, true}) {
    SCOPED_TRACE(detectable ? "detectable auto-repeat" : "core auto-repeat");
    presses.clear();
    ASSERT_TRUE(SetDetectableAutoRepeat(detectable));
    Xdotool({"keydown", "ctrl+alt+a"});
    // Well past the server's repeat delay (660 ms), at its 25 repeats a second.
    WaitFor([] { return false; }, 1500);
    Xdotool({"keyup", "ctrl+alt+a"});
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_TRUE(PressUntil(2));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(presses.size(), 2u);
  }
  EXPECT_TRUE(SetDetectableAutoRepeat(false));
}

TEST_F(HotKeyDesktopTest, ACombinationAnotherProgramHoldsIsRefusedAndLeftWhole) {
  {
    OtherClient other;
    // Held in one lock state only: the grabs of the other states must be undone.
    ASSERT_TRUE(other.Grab(kCtrlAlt | XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(hotKey.RegisterShortCut(1, kCtrlAltA));
    EXPECT_EQ(hotKey.RegisterResult(1), TGrabResult::HeldByOtherProgram);
    EXPECT_TRUE(OtherClient().Grab(kCtrlAlt));
  }
  EXPECT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
}

TEST_F(HotKeyDesktopTest, UnregisteringFreesTheCombinationForOthers) {
  ASSERT_TRUE(hotKey.RegisterShortCut(2, kCtrlAltA));
  EXPECT_FALSE(OtherClient().Grab(kCtrlAlt));
  EXPECT_TRUE(hotKey.UnregisterShortCut(2));
  EXPECT_FALSE(hotKey.UnregisterShortCut(2));
  EXPECT_TRUE(OtherClient().Grab(kCtrlAlt));
}

TEST_F(HotKeyDesktopTest, TwoComponentsOfOneProgramDoNotShareACombination) {
  ASSERT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
  THookHotKey second(&owner, keys, messages);
  EXPECT_FALSE(second.RegisterShortCut(1, kCtrlAltA));
  EXPECT_EQ(second.RegisterResult(1), TGrabResult::HeldByOurHotKey);
}

TEST_F(HotKeyDesktopTest, RegistrationsDoNotOutliveTheComponent) {
  {
    THookHotKey shortLived(&owner, keys, messages);
    ASSERT_TRUE(shortLived.RegisterShortCut(1, kCtrlAltA));
  }
  EXPECT_TRUE(OtherClient().Grab(kCtrlAlt));
}

TEST_F(HotKeyDesktopTest, GrabsFollowTheKeyWhenTheKeyboardMappingChanges) {
  ASSERT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
  OtherClient probe;
  const int a = probe.KeyCodeOf(kKeySymA);
  const int q = probe.KeyCodeOf(0x71);
  const auto swap = [&](const char* first, const char* second) {
    RunTool(QStringLiteral("xmodmap"),
        {"-e", QStringLiteral("keycode %1 = %2").arg(a).arg(QLatin1StringView(first)), "-e",
         QStringLiteral("keycode %1 = %2").arg(q).arg(QLatin1StringView(second))});
  };
  swap("q Q", "a A");
  // The old key is free, the new one ours.
  EXPECT_TRUE(WaitFor([&] { return OtherClient().Grab(kCtrlAlt, 0x71); }));
  EXPECT_TRUE(PressUntil(1));
  swap("a A", "q Q");
  EXPECT_TRUE(WaitFor([&] { return OtherClient().Grab(kCtrlAlt, 0x71); }));
  EXPECT_TRUE(PressUntil(2));
}

// Layout switchers use XKB, which tells Qt's connection with XKB events and no core mapping
// event: the hotkey follows the key that now carries its symbol.
TEST_F(HotKeyDesktopTest, GrabsFollowTheKeyWhenTheLayoutSwitches) {
  struct UsLayoutAfterwards {
    ~UsLayoutAfterwards() { RunTool(QStringLiteral("setxkbmap"), {"-layout", "us"}); }
  } usLayoutAfterwards;
  constexpr std::uint32_t kKeySymY = 0x79;
  constexpr std::uint32_t kKeySymZ = 0x7A;
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC05A));  // Ctrl+Alt+Z
  const int usZ = OtherClient().KeyCodeOf(kKeySymZ);
  RunTool(QStringLiteral("setxkbmap"), {"-layout", "de"});
  // The German layout swaps Y and Z: the key that was Z is free, and Z is pressed where Y was.
  ASSERT_EQ(OtherClient().KeyCodeOf(kKeySymY), usZ);
  EXPECT_TRUE(WaitFor([&] { return OtherClient().Grab(kCtrlAlt, kKeySymY); }));
  Xdotool({"key", "ctrl+alt+z"});
  EXPECT_TRUE(WaitFor([&] { return presses.size() == 1; }));
  RunTool(QStringLiteral("setxkbmap"), {"-layout", "us"});
  ASSERT_EQ(OtherClient().KeyCodeOf(kKeySymZ), usZ);
  EXPECT_TRUE(WaitFor([&] { return OtherClient().Grab(kCtrlAlt, kKeySymY); }));
  Xdotool({"key", "ctrl+alt+z"});
  EXPECT_TRUE(WaitFor([&] { return presses.size() == 2; }));
}

TEST_F(HotKeyDesktopTest, ActivateBringsTheOwnerForward) {
  owner.setWindowTitle(QStringLiteral("owner"));
  owner.resize(200, 100);
  owner.show();
  ASSERT_TRUE(WaitFor([&] { return owner.isActiveWindow(); }));
  Xdotool({"search", "--sync", "--class", "xlogo", "windowactivate", "--sync"});
  ASSERT_TRUE(WaitFor([&] { return !owner.isActiveWindow(); }));

  hotKey.Activate = true;
  ASSERT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
  ASSERT_TRUE(PressUntil(1));
  EXPECT_TRUE(WaitFor([&] { return owner.isActiveWindow(); }));
  owner.hide();
  Xdotool({"search", "--sync", "--class", "xlogo", "windowactivate", "--sync"});
}

// The program itself: the stored hotkey, pressed on the desktop, writes a capture file.
TEST(ProgramHotKeyTest, TheStoredHotKeyCaptures) {
  const QByteArray binary = qgetenv("TEMIRIO_BINARY");
  ASSERT_FALSE(binary.isEmpty());
  QTemporaryDir dir;
  // A copy of its own, so that its settings file beside it is this test's.
  const QString program = dir.filePath(QStringLiteral("temirio"));
  ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(binary), program));
  QFile settings(dir.filePath(QStringLiteral("temirio.ini")));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[HotKey]\nDeskCapt=Ctrl+Alt+A\n[Prop]\nSaveFileName=shot\nSavePath=" +
                 QDir::toNativeSeparators(dir.path()).toLocal8Bit() + "\n");
  settings.close();

  QProcess temirio;
  temirio.start(program, {});
  ASSERT_TRUE(temirio.waitForStarted());
  // Registered once another client can no longer grab the combination. A sanitizer build on a
  // busy machine takes its time to start.
  EXPECT_TRUE(WaitFor([] { return !OtherClient().Grab(kCtrlAlt); }, 30000))
      << temirio.readAllStandardError().toStdString();
  Xdotool({"key", "ctrl+alt+a"});
  EXPECT_TRUE(WaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("shot1.bmp"))); }));
  temirio.kill();
  temirio.waitForFinished();
}

}  // namespace
}  // namespace temirio
