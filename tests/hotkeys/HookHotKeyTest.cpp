/*
 * Checks that THookHotKey turns key presses into calls of OnHotKey with the identifier given at
 * registration. RegisterShortCut turns a shortcut number into a key combination and asks the
 * grabber for it; the fake grabber records what is held and plays presses through Press. A
 * combination has one holder at most, while an identifier may hold several.
 */
#include "Exception.h"
#include "FakeKeyGrabber.h"
#include "FakeMessageBoxes.h"
#include "Hkhotkey.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace temirio {
namespace {

// The tests register 0xC041 for this: the low byte 0x41 is the key, and 0xC0 in the high byte sets
// the last two flags. In 0x207B the 0x20 sets the first flag instead.
constexpr TKeyCombination kCtrlAltA{0x41, false, true, true};
constexpr TKeyCombination kShiftF12{0x7B, true, false, false};

class HookHotKeyTest : public ::testing::Test {
 protected:
  HookHotKeyTest() {
    hotKey.OnHotKey = [this](QObject* Sender, int Index) {
      EXPECT_EQ(Sender, &hotKey);
      presses.push_back(Index);
      activatedBeforeHandler = keys.activated.size();
    };
  }

  // hotKey works through keys and messages, and its destructor drops its grabs in keys, so these
  // are declared before it and outlive it.
  FakeKeyGrabber keys;
  FakeMessageBoxes messages;
  QWidget owner;
  THookHotKey hotKey{&owner, keys, messages};
  std::vector<int> presses;
  std::size_t activatedBeforeHandler = 0;
};

TEST_F(HookHotKeyTest, PressesReportTheIdentifierTheyWereRegisteredUnder) {
  EXPECT_TRUE(hotKey.RegisterShortCut(4, 0xC041));
  EXPECT_TRUE(hotKey.RegisterShortCut(1, 0x207B));
  // Identifiers are plain numbers, not positions: a negative one works, and so does a key without
  // modifiers.
  EXPECT_TRUE(hotKey.RegisterShortCut(-7, 0x0020));
  ASSERT_EQ(keys.grabs.size(), 3u);
  EXPECT_EQ(keys.grabs[0].combination, kCtrlAltA);
  EXPECT_EQ(keys.grabs[1].combination, kShiftF12);
  EXPECT_TRUE(keys.Press(kShiftF12));
  EXPECT_TRUE(keys.Press(kCtrlAltA));
  EXPECT_TRUE(keys.Press({0x20}));
  EXPECT_TRUE(keys.Press(kCtrlAltA));
  EXPECT_EQ(presses, (std::vector<int>{1, 4, -7, 4}));
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(HookHotKeyTest, RefusesACombinationThatIsAlreadyHeld) {
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  EXPECT_FALSE(hotKey.RegisterShortCut(2, 0xC041));
  EXPECT_EQ(hotKey.RegisterResult(2), TGrabResult::HeldByOurHotKey);
  EXPECT_FALSE(hotKey.RegisterShortCut(1, 0xC041));
  // This is the outcome of the latest attempt and not the present state: 1 still holds the
  // combination, as HolderOf shows.
  EXPECT_EQ(hotKey.RegisterResult(1), TGrabResult::HeldByOurHotKey);
  EXPECT_EQ(hotKey.HolderOf(0xC041), 1);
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

TEST_F(HookHotKeyTest, UnregisteringDropsWhatTheIdentifierHolds) {
  for (int index = 1; index <= 5; ++index) EXPECT_FALSE(hotKey.UnregisterShortCut(index));
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0x207B));  // an identifier may hold two combinations
  ASSERT_TRUE(hotKey.RegisterShortCut(2, 0x0020));
  EXPECT_TRUE(hotKey.UnregisterShortCut(1));
  EXPECT_FALSE(hotKey.UnregisterShortCut(1));
  // What is left is the grab of identifier 2; both of identifier 1 went with one call.
  ASSERT_EQ(keys.grabs.size(), 1u);
  EXPECT_FALSE(keys.Press(kCtrlAltA));
  EXPECT_FALSE(keys.Press(kShiftF12));
  // The combination is free again, for any identifier.
  EXPECT_TRUE(hotKey.RegisterShortCut(3, 0xC041));
}

TEST_F(HookHotKeyTest, DestructionDropsEveryGrab) {
  {
    THookHotKey other(&owner, keys, messages);
    ASSERT_TRUE(other.RegisterShortCut(1, 0xC041));
    ASSERT_TRUE(other.RegisterShortCut(5, 0x207B));
  }
  EXPECT_TRUE(keys.grabs.empty());
}

TEST_F(HookHotKeyTest, AHandlerErrorIsShownOncePerPressAndLaterPressesStillArrive) {
  int calls = 0;
  hotKey.OnHotKey = [&](QObject*, int) {
    ++calls;
    throw Exception(QStringLiteral("ファイルを作成できません"));
  };
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  keys.Press(kCtrlAltA);
  keys.Press(kCtrlAltA);
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(messages.boxes.size(), 2u);
  // The shown text is the thrown one with a full stop added.
  EXPECT_EQ(messages.boxes[0].text, QStringLiteral("ファイルを作成できません."));
  EXPECT_EQ(messages.boxes[0].icon, MessageIcon::Error);
}

TEST_F(HookHotKeyTest, ActivateBringsTheOwnerForwardBeforeTheHandler) {
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  keys.Press(kCtrlAltA);
  EXPECT_EQ(keys.activated, std::vector<QWidget*>{&owner});
  // Activate is on without being set here. The handler saw one activation already made, so the
  // owner came forward first.
  EXPECT_EQ(activatedBeforeHandler, 1u);

  hotKey.Activate = false;
  keys.Press(kCtrlAltA);
  EXPECT_EQ(keys.activated.size(), 1u);
  EXPECT_EQ(presses.size(), 2u);
}

TEST_F(HookHotKeyTest, WithoutAHandlerAPressChangesNothing) {
  hotKey.OnHotKey = nullptr;
  ASSERT_TRUE(hotKey.RegisterShortCut(1, 0xC041));
  // The grab is still held, so the press is taken, but without a handler the owner is not brought
  // forward either.
  EXPECT_TRUE(keys.Press(kCtrlAltA));
  EXPECT_TRUE(keys.activated.empty());
  EXPECT_TRUE(messages.boxes.empty());
}

}  // namespace
}  // namespace temirio
