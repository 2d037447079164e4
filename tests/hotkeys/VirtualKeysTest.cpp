#include "ShortCut.h"
#include "VirtualKeys.h"

#include <X11/keysym.h>
#include <algorithm>
#include <gtest/gtest.h>

namespace temirio {
namespace {

bool Has(const std::vector<TKeySym>& keySyms, TKeySym keySym) {
  return std::find(keySyms.begin(), keySyms.end(), keySym) != keySyms.end();
}

// A shortcut that can be stored must be one that can be grabbed.
TEST(VirtualKeysTest, EveryNamedKeyHasAnXKey) {
  for (int key = 8; key <= 0xFF; ++key) {
    if (FormatShortCut(static_cast<TShortCut>(key)).isEmpty()) continue;
    EXPECT_FALSE(VirtualKeyToKeySyms(static_cast<std::uint16_t>(key)).empty()) << std::hex << key;
  }
  EXPECT_TRUE(VirtualKeyToKeySyms(0).empty());
  EXPECT_TRUE(VirtualKeyToKeySyms(0x141).empty());
}

// Reading a key event gives back a code whose grab takes that key: the lowest that has it.
TEST(VirtualKeysTest, KeySymsMapBackToTheLowestCodeThatGrabsThem) {
  for (int key = 1; key <= 0xFF; ++key) {
    for (const TKeySym keySym : VirtualKeyToKeySyms(static_cast<std::uint16_t>(key))) {
      const std::uint16_t back = KeySymToVirtualKey(keySym);
      EXPECT_TRUE(Has(VirtualKeyToKeySyms(back), keySym)) << std::hex << key << " " << keySym;
      for (int lower = 1; lower < back; ++lower) {
        EXPECT_FALSE(Has(VirtualKeyToKeySyms(static_cast<std::uint16_t>(lower)), keySym))
            << std::hex << key << " " << keySym;
      }
    }
  }
}

TEST(VirtualKeysTest, MapsKeysAsWindowsCodesThem) {
  const struct {
    TKeySym keySym;
    std::uint16_t key;
  } cases[] = {
      {XK_a, 0x41},       {XK_A, 0x41},        {XK_z, 0x5A},       {XK_0, 0x30},
      {XK_F1, 0x70},      {XK_F24, 0x87},      {XK_KP_7, 0x67},    {XK_KP_Home, 0x24},
      {XK_KP_Enter, 0x0D}, {XK_ISO_Left_Tab, 0x09}, {XK_Print, 0x2C}, {XK_Pause, 0x13},
      {XK_Break, 0x13},   {XK_Scroll_Lock, 0x91}, {XK_Num_Lock, 0x90}, {XK_semicolon, 0xBA},
      {XK_KP_Multiply, 0x6A}, {XK_Shift_R, 0x10}, {XK_dead_acute, 0},
      {XK_Meta_L, 0x12},  // the Alt key with Shift held
  };
  for (const auto& c : cases) EXPECT_EQ(KeySymToVirtualKey(c.keySym), c.key) << std::hex << c.keySym;
  // The keypad's Home is its 7 key: grabbing Home must leave it alone.
  EXPECT_EQ(VirtualKeyToKeySyms(0x24), std::vector<TKeySym>{XK_Home});
  EXPECT_EQ(VirtualKeyToKeySyms(0x0D), (std::vector<TKeySym>{XK_Return, XK_KP_Enter}));
}

}  // namespace
}  // namespace temirio
