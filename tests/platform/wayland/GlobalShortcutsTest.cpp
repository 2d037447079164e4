/*
 * Checks how TGlobalShortcuts turns registered keys into sessions of the desktop's shortcuts
 * portal. A fake stands in for the portal: it records what is bound, and the tests call its
 * callbacks by hand to play the desktop. A test registers keys with Grab, calls Settle so that the
 * posted work runs, and only then looks at the sessions or sends presses. The last test checks by
 * itself the trigger text made from a key combination.
 */
#include "GlobalShortcuts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace temirio {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the type's own
// namespace, outside the unnamed one. The title is not printed: two shortcuts that differ only
// there look alike in a failure.
void PrintTo(const TPortalShortcut& s, std::ostream* out) {
  *out << s.id.toStdString() << "=" << s.preferredTrigger.toStdString();
}

namespace {

// After the key code come Shift, Ctrl and Alt, in this order.
constexpr TKeyCombination kCtrlAltA{'A', false, true, true};
constexpr TKeyCombination kCtrlAltW{'W', false, true, true};
constexpr TKeyCombination kShiftF12{0x7B, true, false, false};

class FakeShortcutsPortal : public IShortcutsPortal {
 public:
  // Each call adds one entry, so the size of sessions counts the binds and an entry holds the full
  // list of one bind.
  void Bind(const std::vector<TPortalShortcut>& shortcuts) override { sessions.push_back(shortcuts); }
  std::vector<std::vector<TPortalShortcut>> sessions;
};

class GlobalShortcutsTest : public ::testing::Test {
 protected:
  GlobalShortcutsTest() {
    // The raw pointer is taken before the move, as owned can't be relied on afterwards.
    auto owned = std::make_unique<FakeShortcutsPortal>();
    portal = owned.get();
    keys = std::make_unique<TGlobalShortcuts>(std::move(owned), TKeyboardMap());
    keys->OnDesktopTriggersChanged = [this] { ++triggerReports; };
  }
  TKeyAction Action(const char* kind) {
    const QString name = QString::fromLatin1(kind);
    // The callback runs long after this call has returned, so it holds its own copy of the name.
    return {name, QStringLiteral("title of ") + name, [this, name] { presses << name; }};
  }
  // The event loop runs: what was registered together goes to the desktop.
  void Settle() { QCoreApplication::sendPostedEvents(); }

  FakeShortcutsPortal* portal = nullptr;
  std::unique_ptr<TGlobalShortcuts> keys;
  QStringList presses;
  int triggerReports = 0;
};

TEST_F(GlobalShortcutsTest, TheKeysRegisteredTogetherBecomeOneSessionAndPressesReachTheirHotKeys) {
  EXPECT_EQ(keys->Grab(kCtrlAltA, Action("desktop")), TGrabResult::DesktopDecides);
  EXPECT_EQ(keys->Grab(kShiftF12, Action("window")), TGrabResult::DesktopDecides);
  // Grab alone binds nothing; both keys wait for the event loop and then share one session.
  EXPECT_TRUE(portal->sessions.empty());
  Settle();
  ASSERT_EQ(portal->sessions.size(), 1u);
  EXPECT_EQ(portal->sessions[0],
            (std::vector<TPortalShortcut>{{"desktop", "title of desktop", "CTRL+ALT+a"},
                                          {"window", "title of window", "SHIFT+F12"}}));
  portal->OnActivated(QStringLiteral("window"));
  portal->OnActivated(QStringLiteral("desktop"));
  // An id that no hotkey has is ignored: it leaves no entry in presses.
  portal->OnActivated(QStringLiteral("no such shortcut"));
  EXPECT_EQ(presses, (QStringList{"window", "desktop"}));
}

TEST_F(GlobalShortcutsTest, APauseIgnoresPressesAndKeepsTheSession) {
  keys->Grab(kCtrlAltA, Action("desktop"));
  keys->Grab(kCtrlAltW, Action("window"));
  Settle();
  EXPECT_TRUE(keys->Ungrab(kCtrlAltA));
  EXPECT_TRUE(keys->Ungrab(kCtrlAltW));
  // The key was let go one line earlier, so there is nothing left to release.
  EXPECT_FALSE(keys->Ungrab(kCtrlAltW));
  Settle();
  portal->OnActivated(QStringLiteral("desktop"));
  EXPECT_TRUE(presses.isEmpty());
  // The resume registers the same keys: the session that binds them takes their presses again.
  keys->Grab(kCtrlAltA, Action("desktop"));
  keys->Grab(kCtrlAltW, Action("window"));
  Settle();
  portal->OnActivated(QStringLiteral("desktop"));
  EXPECT_EQ(presses, QStringList{"desktop"});
  // Still the first session: registering an unchanged set does not bind again.
  EXPECT_EQ(portal->sessions.size(), 1u);
}

TEST_F(GlobalShortcutsTest, OtherKeysMakeANewSessionAndTheDesktopsTriggersAreShown) {
  keys->Grab(kCtrlAltA, Action("desktop"));
  keys->Grab(kCtrlAltW, Action("window"));
  Settle();
  // The desktop may settle on another trigger than the one asked for, as with Meta+W here.
  portal->OnTriggers({{"desktop", "Ctrl+Alt+A"}, {"window", "Meta+W"}});
  EXPECT_EQ(keys->DesktopTrigger(kCtrlAltA), u"Ctrl+Alt+A");
  EXPECT_EQ(keys->DesktopTrigger(kCtrlAltW), u"Meta+W");
  const int reports = triggerReports;

  // The dialog's apply: the window hotkey's edit was entered (let go), then all are registered.
  keys->Ungrab(kCtrlAltW);
  keys->Grab(kCtrlAltA, Action("desktop"));
  keys->Grab(kShiftF12, Action("window"));
  Settle();
  ASSERT_EQ(portal->sessions.size(), 2u);
  EXPECT_EQ(portal->sessions[1].back(),
            (TPortalShortcut{"window", "title of window", "SHIFT+F12"}));
  // The triggers reported for the old session are dropped with it; the new one has none until the
  // desktop reports again.
  EXPECT_EQ(keys->DesktopTrigger(kCtrlAltA), QString());
  EXPECT_GT(triggerReports, reports);

  // A hotkey emptied in the dialog leaves the next session without it.
  keys->Ungrab(kShiftF12);
  // Key code 0 is refused, so "window" has no key when the next session is made.
  EXPECT_EQ(keys->Grab({0, false, false, false}, Action("window")), TGrabResult::NoSuchKey);
  keys->Grab(kCtrlAltA, Action("desktop"));
  Settle();
  ASSERT_EQ(portal->sessions.size(), 3u);
  EXPECT_EQ(portal->sessions[2].size(), 1u);
}

TEST_F(GlobalShortcutsTest, AKeyHeldByAnotherHotKeyOrWithoutAKeyIsRefused) {
  keys->Grab(kCtrlAltA, Action("desktop"));
  EXPECT_EQ(keys->Grab(kCtrlAltA, Action("window")), TGrabResult::HeldByOurHotKey);
  EXPECT_EQ(keys->Grab({0xFF, false, true, false}, Action("client")), TGrabResult::NoSuchKey);
  Settle();
  ASSERT_EQ(portal->sessions.size(), 1u);
  // Of the three calls only the first left a key to bind.
  EXPECT_EQ(portal->sessions[0].size(), 1u);
}

TEST(PortalTriggerTest, ModifiersThenTheKeysymName) {
  EXPECT_EQ(PortalTriggerOf(kCtrlAltA), u"CTRL+ALT+a");
  EXPECT_EQ(PortalTriggerOf(kShiftF12), u"SHIFT+F12");
  EXPECT_EQ(PortalTriggerOf({0x2C, true, true, true}), u"CTRL+ALT+SHIFT+Print");
  EXPECT_EQ(PortalTriggerOf({0xFF, false, true, false}), QString());
}

}  // namespace
}  // namespace temirio
