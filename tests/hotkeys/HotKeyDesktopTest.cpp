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
#include <xcb/record.h>
#include <xcb/xcb.h>
#include "XcbXkb.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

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
    return GrabCode(modifiers, KeyCodeOf(keySym));
  }
  bool GrabCode(std::uint16_t modifiers, xcb_keycode_t keyCode) {
    const XcbError error(
        xcb_request_check(connection_,
                          xcb_grab_key_checked(connection_, 0, root_, modifiers, keyCode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    return !error;
  }

  // Takes the whole keyboard, as an open menu does; true when the server gave it.
  bool GrabKeyboard() {
    const XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        connection_,
        xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC),
        nullptr));
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  }
  void UngrabKeyboard() {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    Sync();
  }

 private:
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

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
  THookHotKey hotKey{keys, messages};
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

// A modifier of a registered combination going down, alone or with the combination's other one,
// says that its press may follow; Shift, which the combination lacks, and a key that is no
// modifier say nothing.
TEST_F(HotKeyDesktopTest, AModifierOfARegisteredCombinationSaysThatItsPressMayFollow) {
  int told = 0;
  keys.OnHotKeyMayFollow = [&] { ++told; };
  ASSERT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
  Xdotool({"key", "shift"});
  Xdotool({"key", "b"});
  Xdotool({"keydown", "alt"});
  Xdotool({"keydown", "ctrl"});
  Xdotool({"keyup", "ctrl"});
  Xdotool({"keyup", "alt"});
  // The press comes after the keys before it have been read: Ctrl and Alt, then the press's own.
  ASSERT_TRUE(PressUntil(1));
  EXPECT_EQ(told, 4);
  keys.OnHotKeyMayFollow = nullptr;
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
  THookHotKey second(keys, messages);
  EXPECT_FALSE(second.RegisterShortCut(1, kCtrlAltA));
  EXPECT_EQ(second.RegisterResult(1), TGrabResult::HeldByOurHotKey);
}

TEST_F(HotKeyDesktopTest, RegistrationsDoNotOutliveTheComponent) {
  {
    THookHotKey shortLived(keys, messages);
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

// The GrabKey and UngrabKey requests that this process's Qt connection sends, as the server's
// RECORD extension sees them, in order.
class TKeyGrabRequests {
 public:
  struct TRequest {
    bool grab;
    std::uint8_t keyCode;
    std::uint16_t modifiers;
  };

  TKeyGrabRequests() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_record_client_spec_t client = xcb_get_setup(x11->connection())->resource_id_base;
    xcb_record_range_t range{};
    range.core_requests.first = XCB_GRAB_KEY;
    range.core_requests.last = XCB_UNGRAB_KEY;
    context_ = xcb_generate_id(control_);
    const XcbError error(xcb_request_check(
        control_, xcb_record_create_context_checked(control_, context_, 0, 1, 1, &client, &range)));
    if (error) return;
    reader_ = std::thread([this] {
      const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(data_, context_);
      while (xcb_record_enable_context_reply_t* reply =
                 xcb_record_enable_context_reply(data_, cookie, nullptr)) {
        const bool ended = reply->category == 5;  // EndOfData
        if (reply->category == 1) Take(xcb_record_enable_context_data(reply),
                                       xcb_record_enable_context_data_length(reply));
        std::free(reply);
        if (ended) break;
      }
    });
    recording_ = true;
  }
  ~TKeyGrabRequests() {
    if (recording_) {
      xcb_record_disable_context(control_, context_);
      xcb_flush(control_);
      reader_.join();
      xcb_record_free_context(control_, context_);
    }
    xcb_disconnect(data_);
    xcb_disconnect(control_);
  }
  bool Recording() const { return recording_; }
  std::vector<TRequest> Requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Requests as the client sent them, one after another, each with its length in words.
  void Take(const std::uint8_t* bytes, int length) {
    const std::lock_guard lock(mutex_);
    for (int at = 0; at + 12 <= length;) {
      std::uint16_t words = 0;
      std::memcpy(&words, bytes + at + 2, 2);
      std::uint16_t modifiers = 0;
      std::memcpy(&modifiers, bytes + at + 8, 2);
      if (bytes[at] == XCB_GRAB_KEY) requests_.push_back({true, bytes[at + 10], modifiers});
      if (bytes[at] == XCB_UNGRAB_KEY) requests_.push_back({false, bytes[at + 1], modifiers});
      if (words == 0) break;
      at += words * 4;
    }
  }

  xcb_connection_t* control_ = xcb_connect(nullptr, nullptr);
  xcb_connection_t* data_ = xcb_connect(nullptr, nullptr);
  xcb_record_context_t context_ = 0;
  bool recording_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<TRequest> requests_;
};

// A mapping change that moves no key (a new keyboard device, the first XTEST event on a fresh
// server) leaves every grab as it is, so no press falls between an ungrab and a grab; one that
// moves the key takes the new key before it lets the old one go.
TEST_F(HotKeyDesktopTest, AMappingChangeTouchesOnlyTheGrabsOfKeysThatMove) {
  ASSERT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
  OtherClient probe;
  const int a = probe.KeyCodeOf(kKeySymA);
  const int q = probe.KeyCodeOf(0x71);
  TKeyGrabRequests requests;
  ASSERT_TRUE(requests.Recording());
  // The same symbols again: every client hears of a new mapping.
  RunTool(QStringLiteral("xmodmap"), {"-e", QStringLiteral("keycode %1 = q Q").arg(q)});
  RunTool(QStringLiteral("xmodmap"),
          {"-e", QStringLiteral("keycode %1 = q Q").arg(a), "-e",
           QStringLiteral("keycode %1 = a A").arg(q)});
  ASSERT_TRUE(WaitFor([&] { return OtherClient().Grab(kCtrlAlt, 0x71); }));
  ASSERT_TRUE(WaitFor([&] {
    const auto all = requests.Requests();
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return !r.grab; }) > 0;
  }));
  const auto all = requests.Requests();
  ASSERT_FALSE(all.empty());
  // The first request is the grab of the moved key: the unchanged mapping asked for nothing.
  EXPECT_TRUE(all.front().grab);
  bool released = false;
  for (const auto& request : all) {
    if (!request.grab) {
      EXPECT_EQ(request.keyCode, a);
      released = true;
    } else {
      EXPECT_FALSE(released) << "a grab after the release of the old key";
      EXPECT_EQ(request.keyCode, q);
    }
  }
  EXPECT_TRUE(PressUntil(1));
  RunTool(QStringLiteral("xmodmap"),
          {"-e", QStringLiteral("keycode %1 = a A").arg(a), "-e",
           QStringLiteral("keycode %1 = q Q").arg(q)});
  EXPECT_TRUE(WaitFor([&] { return OtherClient().Grab(kCtrlAlt, 0x71); }));
}

// While another client holds the whole keyboard (an open menu) the passive grab cannot fire; the
// press still reaches the handler, once, and once again after the keyboard is back.
TEST_F(HotKeyDesktopTest, APressWhileAnotherClientHoldsTheKeyboardReachesTheHandlerOnce) {
  ASSERT_TRUE(hotKey.RegisterShortCut(2, kCtrlAltA));
  {
    OtherClient menu;
    ASSERT_TRUE(menu.GrabKeyboard());
    ASSERT_TRUE(PressUntil(1));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(presses, std::vector<int>{2});
    menu.UngrabKeyboard();
  }
  ASSERT_TRUE(PressUntil(2));
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(presses, (std::vector<int>{2, 2}));
}

// A layout without Latin letters, alone or before a Latin one: a letter's hotkey is its key
// whichever layout is chosen.
TEST_F(HotKeyDesktopTest, ALetterHotKeyFiresOnLayoutsWithoutLatinLetters) {
  struct UsLayoutAfterwards {
    ~UsLayoutAfterwards() {
      RunTool(QStringLiteral("setxkbmap"), {"-layout", "us", "-option", ""});
    }
  } usLayoutAfterwards;
  const int usA = OtherClient().KeyCodeOf(kKeySymA);
  const struct {
    const char* layout;
    const char* letterA;  // what the A key types in the first group
  } layouts[] = {{"ru,us", "Cyrillic_ef"}, {"gr", "Greek_alpha"}};
  std::size_t count = 0;
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.layout);
    RunTool(QStringLiteral("setxkbmap"),
            {"-layout", layout.layout, "-option", "", "-option", "grp:caps_toggle"});
    ASSERT_TRUE(WaitFor([&] { return OtherClient().KeyCodeOf(kKeySymA) != usA; }));
    ASSERT_TRUE(hotKey.RegisterShortCut(1, kCtrlAltA));
    // Held by us on the key that types A on a US keyboard.
    EXPECT_TRUE(WaitFor([&] {
      return !OtherClient().GrabCode(kCtrlAlt, static_cast<xcb_keycode_t>(usA));
    }));
    Xdotool({"key", QStringLiteral("ctrl+alt+%1").arg(QLatin1StringView(layout.letterA))});
    EXPECT_TRUE(WaitFor([&] { return presses.size() == count + 1; }));
    ++count;
    if (std::string_view(layout.layout) == "ru,us") {
      // The Latin group chosen: the same key.
      Xdotool({"key", "ISO_Next_Group"});
      Xdotool({"key", "ctrl+alt+a"});
      EXPECT_TRUE(WaitFor([&] { return presses.size() == count + 1; }));
      ++count;
      Xdotool({"key", "ISO_Next_Group"});
    }
    EXPECT_TRUE(hotKey.UnregisterShortCut(1));
  }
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
