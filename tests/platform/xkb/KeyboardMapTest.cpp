// Which key each virtual-key code stands for, on keymaps that xkbcommon compiles from the
// system's layout files by name, as the X server does for setxkbmap.
#include "KeyboardMap.h"
#include "ShortCut.h"
#include "XkbKeyboardKeys.h"

#include <gtest/gtest.h>
#include <memory>
#include <xkbcommon/xkbcommon.h>

namespace temirio {
namespace {

class TCompiledKeymap {
 public:
  TCompiledKeymap(const char* model, const char* layout) {
    const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    const xkb_rule_names names{"evdev", model, layout, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return;
    keys_ = KeyboardKeysOf(keymap);
    map_ = TKeyboardMap(keys_);
    xkb_keymap_unref(keymap);
  }
  bool Compiled() const { return !keys_.empty(); }
  std::uint32_t KeyCodeNamed(const std::string& name) const {
    for (const TKeyboardKey& key : keys_) {
      if (key.name == name) return key.keyCode;
    }
    return 0;
  }
  const TKeyboardMap& Map() const { return map_; }

 private:
  std::vector<TKeyboardKey> keys_;
  TKeyboardMap map_;
};

// Every key of a Japanese 106-key keyboard that can be pressed with a modifier reads as the code
// that Windows' Japanese keyboard gives it, has the name Windows shows for it there, and is the
// key that the grab of its stored text takes.
TEST(KeyboardMapTest, EveryKeyOfAJapaneseKeyboardIsItsWindowsCode) {
  const TCompiledKeymap jp("jp106", "jp");
  ASSERT_TRUE(jp.Compiled());
  const struct {
    const char* key;  // the XKB name of the key
    std::uint16_t code;
    const char* name;
  } cases[] = {
      {"TLDE", 0xF3, "半角/全角"}, {"AE01", '1', "1"},   {"AE10", '0', "0"},
      {"AE11", 0xBD, "-"},         {"AE12", 0xDE, "^"},  {"AE13", 0xDC, "\\"},
      {"BKSP", 0x08, "BkSp"},      {"TAB", 0x09, "Tab"}, {"AD01", 'Q', "Q"},
      {"AD11", 0xC0, "@"},         {"AD12", 0xDB, "["},  {"RTRN", 0x0D, "Enter"},
      {"CAPS", 0xF0, "英数"},      {"AC01", 'A', "A"},   {"AC10", 0xBB, ";"},
      {"AC11", 0xBA, ":"},         {"BKSL", 0xDD, "]"},  {"AB01", 'Z', "Z"},
      {"AB08", 0xBC, ","},         {"AB09", 0xBE, "."},  {"AB10", 0xBF, "/"},
      {"AB11", 0xE2, "ろ"},        {"MUHE", 0x1D, "無変換"}, {"SPCE", 0x20, "Space"},
      {"HENK", 0x1C, "変換"},      {"HKTG", 0xF2, "ひらがな"}, {"ESC", 0x1B, "Esc"},
      {"FK01", 0x70, "F1"},        {"FK12", 0x7B, "F12"}, {"PRSC", 0x2C, "Prnt Scrn"},
      {"INS", 0x2D, "Ins"},        {"DELE", 0x2E, "Del"}, {"HOME", 0x24, "Home"},
      {"PGUP", 0x21, "PgUp"},      {"UP", 0x26, "Up"},   {"KP7", 0x67, "7"},
      {"KPDV", 0x6F, "Num /"},     {"KPMU", 0x6A, "Num *"}, {"KPSU", 0x6D, "Num -"},
      {"KPAD", 0x6B, "Num +"},     {"KPEN", 0x0D, "Enter"}, {"KPDL", 0x6E, "Num Del"},
      {"COMP", 0x5D, "Application"}, {"LWIN", 0x5B, "Left Windows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::uint32_t keyCode = jp.KeyCodeNamed(c.key);
    ASSERT_NE(keyCode, 0u);
    const std::uint16_t code = jp.Map().VirtualKeyOf(keyCode);
    EXPECT_EQ(code, c.code) << std::hex << code;
    const QString text = FormatShortCut(static_cast<TShortCut>(scCtrl | scAlt | code));
    EXPECT_EQ(text, QStringLiteral("Ctrl+Alt+") + QString::fromUtf8(c.name));
    // The keypad's digits are stored by the top row's names.
    if (code >= 0x60 && code <= 0x69) continue;
    // Stored as text and read back, the shortcut's grab takes this key again.
    const TSplitShortCut stored = SplitShortCut(ParseShortCut(text));
    EXPECT_EQ(stored.Shift, ssCtrl | ssAlt);
    const std::vector<std::uint32_t> grabbed = jp.Map().KeyCodesOf(stored.Key);
    EXPECT_NE(std::find(grabbed.begin(), grabbed.end(), keyCode), grabbed.end());
  }
  // A shortcut that Windows stored after the key toggled is the same key.
  EXPECT_EQ(jp.Map().KeyCodesOf(0xF4), jp.Map().KeyCodesOf(0xF3));
  // The ¥ and ろ keys type the same, and each is its own code.
  EXPECT_EQ(jp.Map().KeyCodesOf(0xDC), std::vector<std::uint32_t>{jp.KeyCodeNamed("AE13")});
}

// A letter or digit is the key that gives it in the first group that has it, or its place on a
// US keyboard where none has it; a key keeps its code whichever group is chosen.
TEST(KeyboardMapTest, LettersOfLayoutsWithoutLatinLettersAreTheirKeys) {
  const struct {
    const char* layout;
    const char* key;
    std::uint16_t code;
    std::uint16_t reads = 0;  // where the key reads as another code
  } cases[] = {
      {"ru,us", "AC01", 'A'}, {"ru,us", "AB01", 'Z'}, {"ru,us", "AE01", '1'},
      {"ru,us", "AD11", 0xDB},  // Cyrillic ha, and "[" in the second group
      {"gr", "AC01", 'A'},     {"gr", "AD01", 'Q', 0xBA},  // ";" there   {"gr", "AD02", 'W'},
      {"gr", "AB07", 'M'},     {"gr", "AE05", '5'},
      {"us,de", "AB01", 'Z'},  // a letter that a later group puts elsewhere stays where the first has it
      {"us,de", "AD06", 'Y'},
      {"fr", "AE01", '1'},     // its digits are on the second level
      {"fr", "AD01", 'A'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.key);
    const TCompiledKeymap keymap("pc105", c.layout);
    ASSERT_TRUE(keymap.Compiled());
    const std::uint32_t keyCode = keymap.KeyCodeNamed(c.key);
    EXPECT_EQ(keymap.Map().VirtualKeyOf(keyCode), c.reads ? c.reads : c.code);
    EXPECT_EQ(keymap.Map().KeyCodesOf(c.code), std::vector<std::uint32_t>{keyCode});
  }
}

}  // namespace
}  // namespace temirio
