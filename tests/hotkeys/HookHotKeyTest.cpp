/*
 * Drives a THookHotKey through a fake key grabber and fake message boxes. A registration that
 * succeeds leaves an entry in the grabber's list, and a simulated press travels from the grabber
 * to OnHotKey, where the fixture's handler appends the identifier to a list the tests compare. A
 * refused registration returns false and leaves a result, and in some cases a reason, to be read
 * by identifier.
 */
#include "Exception.h"
#include "FakeKeyGrabber.h"
#include "FakeMessageBoxes.h"
#include "Hkhotkey.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace temirio {
namespace {

// Shortcuts 0xC041 and 0x207B must decode to these two: the low byte is the key (0x41, 0x7B),
// 0x2000 sets the Shift flag and 0xC000 sets both Ctrl and Alt.
constexpr TKeyCombination kCtrlAltA{0x41, false, true, true};
constexpr TKeyCombination kShiftF12{0x7B, true, false, false};

class HookHotKeyTest : public ::testing::Test {
 protected:
  HookHotKeyTest() {
    hotKey.OnHotKey = [this](QObject* Sender, int Index) {
      EXPECT_EQ(Sender, &hotKey);
      presses.push_back(Index);
    };
  }

  // Both fakes stand before hotKey because its constructor takes them. Members are destroyed in
  // reverse order, so the grabber still exists when hotKey drops its grabs.
  FakeKeyGrabber keys;
  FakeMessageBoxes messages;
  THookHotKey hotKey{keys, messages};
  std::vector<int> presses;
};

TEST_F(HookHotKeyTest, PressesReportTheIdentifierTheyWereRegisteredUnder) {
  EXPECT_TRUE(hotKey.RegisterShortCut(4, 0xC041));
  EXPECT_TRUE(hotKey.RegisterShortCut(1, 0x207B));
  // A negative identifier works like any other, and so does a key without modifiers: 0x0020 is key
  // 0x20 with every flag off.
  EXPECT_TRUE(hotKey.RegisterShortCut(-7, 0x0020));
  ASSERT_EQ(keys.grabs.size(), 3u);
  EXPECT_EQ(keys.grabs[0].combination, kCtrlAltA);
  EXPECT_EQ(keys.grabs[1].combination, kShiftF12);
  EXPECT_TRUE(keys.Press(kShiftF12));
  EXPECT_TRUE(keys.Press(kCtrlAltA));
  EXPECT_TRUE(keys.Press({0x20}));
  EXPECT_TRUE(keys.Press(kCtrlAltA));
  // The order is that of the presses, not of the registrations: F12 gives 1, A gives 4, key 0x20
  // gives -7, A gives 4 again.
  EXPECT_EQ(presses, (std::vector<int>{1, 4, -7, 4}));
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(HookHotKeyTest, RefusesACombinationThatIsAlreadyHeld) {
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  EXPECT_FALSE(hotKey.RegisterShortCut(2, 0xC041));
  EXPECT_EQ(hotKey.RegisterResult(2), TGrabResult::HeldByOurHotKey);
  // Even the holder is refused a second time. Its result then tells of this last attempt, although
  // its first grab stays in force.
  EXPECT_FALSE(hotKey.RegisterShortCut(1, 0xC041));
  EXPECT_EQ(hotKey.RegisterResult(1), TGrabResult::HeldByOurHotKey);
  EXPECT_EQ(hotKey.HolderOf(0xC041), 1);
  // 0 is the answer for a combination that no identifier holds.
  EXPECT_EQ(hotKey.HolderOf(0x207B), 0);
  EXPECT_EQ(keys.grabs.size(), 1u);
  keys.Press(kCtrlAltA);
  EXPECT_EQ(presses, std::vector<int>{1});
  EXPECT_FALSE(hotKey.UnregisterShortCut(2));  // the refused one holds nothing

  keys.heldElsewhere.push_back(kShiftF12);
  EXPECT_FALSE(hotKey.RegisterShortCut(3, 0x207B));
  EXPECT_EQ(hotKey.RegisterResult(3), TGrabResult::HeldByOtherProgram);
  EXPECT_FALSE(hotKey.UnregisterShortCut(3));
  // A later success replaces the reason.
  keys.heldElsewhere.clear();
  EXPECT_TRUE(hotKey.RegisterShortCut(3, 0x207B));
  EXPECT_EQ(hotKey.RegisterResult(3), TGrabResult::Grabbed);
}

// A desktop that cannot serve an index, or takes no grab at all, refuses with its reason; the
// index's own reason comes first, and the grabber is not asked for it.
TEST_F(HookHotKeyTest, AHotKeyThisDesktopCannotServeIsRefusedWithTheReason) {
  hotKey.SetNotPossible(2, QStringLiteral("ウィンドウの位置がわかりません"));
  EXPECT_FALSE(hotKey.RegisterShortCut(2, 0xC041));
  EXPECT_EQ(hotKey.RegisterResult(2), TGrabResult::NotPossibleHere);
  EXPECT_EQ(hotKey.NotPossibleReason(2), u"ウィンドウの位置がわかりません");
  EXPECT_TRUE(keys.grabs.empty());
  // The refusal of identifier 2 took nothing, so the same combination is still free for identifier
  // 1.
  EXPECT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  EXPECT_EQ(hotKey.NotPossibleReason(1), QString());

  keys.notPossibleReason = QStringLiteral("キー設定で割り当ててください");
  EXPECT_FALSE(hotKey.RegisterShortCut(3, 0x207B));
  EXPECT_EQ(hotKey.RegisterResult(3), TGrabResult::NotPossibleHere);
  EXPECT_EQ(hotKey.NotPossibleReason(3), u"キー設定で割り当ててください");
  EXPECT_FALSE(hotKey.RegisterShortCut(2, 0x207B));
  EXPECT_EQ(hotKey.NotPossibleReason(2), u"ウィンドウの位置がわかりません");
  EXPECT_FALSE(hotKey.UnregisterShortCut(3));

  // Served again: the index is the grabber's to answer, and a success clears the reason.
  keys.notPossibleReason.clear();
  // A null reason lifts the block on this identifier. The grabber's reason had to go as well,
  // since it refuses identifiers that have none of their own.
  hotKey.SetNotPossible(2, QString());
  EXPECT_TRUE(hotKey.RegisterShortCut(2, 0x207B));
  EXPECT_EQ(hotKey.RegisterResult(2), TGrabResult::Grabbed);
  EXPECT_EQ(hotKey.NotPossibleReason(2), QString());
}

TEST_F(HookHotKeyTest, UnregisteringDropsWhatTheIdentifierHolds) {
  for (int index = 1; index <= 5; ++index) EXPECT_FALSE(hotKey.UnregisterShortCut(index));
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0x207B));  // an identifier may hold two combinations
  ASSERT_TRUE(hotKey.RegisterShortCut(2, 0x0020));
  EXPECT_TRUE(hotKey.UnregisterShortCut(1));
  EXPECT_FALSE(hotKey.UnregisterShortCut(1));
  // One call dropped both grabs of identifier 1, so of three only that of identifier 2 is left.
  ASSERT_EQ(keys.grabs.size(), 1u);
  EXPECT_FALSE(keys.Press(kCtrlAltA));
  EXPECT_FALSE(keys.Press(kShiftF12));
  // The combination is free again, for any identifier.
  EXPECT_TRUE(hotKey.RegisterShortCut(3, 0xC041));
}

TEST_F(HookHotKeyTest, DestructionDropsEveryGrab) {
  {
    // This second component shares the fixture's grabber, whose list can still be read after the
    // component is gone. The fixture's own hotKey registers nothing here, so an empty list means
    // both grabs were dropped.
    THookHotKey other(keys, messages);
    ASSERT_TRUE(other.RegisterShortCut(1, 0xC041));
    ASSERT_TRUE(other.RegisterShortCut(5, 0x207B));
  }
  EXPECT_TRUE(keys.grabs.empty());
}

TEST_F(HookHotKeyTest, AHandlerErrorIsShownOncePerPressAndLaterPressesStillArrive) {
  int calls = 0;
  hotKey.OnHotKey = [&](QObject*, int) {
    ++calls;
    // The exception must not escape from Press, or the second press below would never be made.
    throw Exception(QStringLiteral("ファイルを作成できません"));
  };
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  keys.Press(kCtrlAltA);
  keys.Press(kCtrlAltA);
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(messages.boxes.size(), 2u);
  // The box shows the exception's text with a full stop added.
  EXPECT_EQ(messages.boxes[0].text, QStringLiteral("ファイルを作成できません."));
  EXPECT_EQ(messages.boxes[0].icon, MessageIcon::Error);
}

TEST_F(HookHotKeyTest, WithoutAHandlerAPressChangesNothing) {
  hotKey.OnHotKey = nullptr;
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  // The grab exists without a handler, so the press still counts as taken, and the empty handler
  // is passed over without an error box.
  EXPECT_TRUE(keys.Press(kCtrlAltA));
  EXPECT_TRUE(messages.boxes.empty());
}

}  // namespace
}  // namespace temirio
