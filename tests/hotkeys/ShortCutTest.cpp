#include "ShortCut.h"

#include <gtest/gtest.h>

namespace temirio {
namespace {

TEST(ShortCutTest, FormatsValues) {
  const struct {
    TShortCut value;
    const char* text;
  } cases[] = {
      {0xC041, "Ctrl+Alt+A"},
      {0x6070, "Shift+Ctrl+F1"},
      {0xE008, "Shift+Ctrl+Alt+BkSp"},
      {0x0020, "Space"},
      {0x0028, "Down"},
      {0x002E, "Del"},
      {0x0039, "9"},
      {0x4060, "Ctrl+0"},  // the keypad's digits are named like the top row's
      {0x0087, "F24"},
      {0x1F41, "A"},       // bits 8 to 12 do not change the name
      {0x206A, "Shift+Num *"},
      {0x00BA, ":"},
      {0x006F, "Num /"},
      {0x0090, "Num Lock"},
      {0x002C, "Prnt Scrn"},
      {0x0000, ""},
      {0x4000, ""},  // modifiers without a nameable key
      {0xC0FF, ""},
      {0x8007, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatShortCut(c.value), QString::fromLatin1(c.text)) << std::hex << c.value;
  }
}

TEST(ShortCutTest, ParsesTexts) {
  const struct {
    const char* text;
    TShortCut value;
  } cases[] = {
      {"Ctrl+Alt+A", 0xC041},
      {"ctrl+alt+a", 0xC041},
      {"Alt+Ctrl+A", 0xC041},
      {"^A", 0x4041},
      {"^ctrl+A", 0x4041},  // a repeated modifier is set once
      {"Shift+Shift+F1", 0x2070},
      {"a", 0x0041},
      {"f5", 0x0074},
      {"F24", 0x0087},
      {"Ctrl+0", 0x4030},
      {"shift+ALT+num *", 0xA06A},
      {"Ctrl+Num +", 0x406B},
      {"Space", 0x0020},
      {"Shift", 0x0010},  // the generic key, not the left one that shares its name
      {"\\", 0x00DC},
      {"", 0},
      {"Ctrl+", 0},
      {"Ctrl+Alt+", 0},
      {"Ctrl +A", 0},
      {"Ctrl+ A", 0},
      {" Ctrl+A", 0},
      {"Ctrl+A ", 0},
      {"Ctrl+F25", 0},
      {"Win+A", 0},
      {"Ctrl-A", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseShortCut(QString::fromLatin1(c.text)), c.value) << c.text;
  }
}

// Every stored text reads back as the value it was written from, or, for a name that several
// codes share, as the lowest of them.
TEST(ShortCutTest, EveryNameParsesBackToTheLowestCodeWithIt) {
  for (int key = 8; key <= 0xFF; ++key) {
    const QString name = FormatShortCut(static_cast<TShortCut>(key));
    if (name.isEmpty()) continue;
    int lowest = 8;
    while (FormatShortCut(static_cast<TShortCut>(lowest)).compare(name, Qt::CaseInsensitive) != 0) {
      ++lowest;
    }
    for (const int modifiers : {0x0000, 0x2000, 0x4000, 0x8000, 0xE000, 0xA000}) {
      const auto value = static_cast<TShortCut>(key | modifiers);
      EXPECT_EQ(ParseShortCut(FormatShortCut(value)), lowest | modifiers) << std::hex << value;
    }
  }
}

// The names of a Japanese Windows system: its keyboard's own keys, and the punctuation keys by
// what they type on it.
TEST(ShortCutTest, SystemKeyNamesAreThoseOfAJapaneseSystem) {
  const struct {
    int key;
    const char* name;
  } cases[] = {
      {0x6A, "Num *"}, {0x91, "Scroll Lock"}, {0xBA, ":"},        {0xBB, ";"},
      {0xC0, "@"},     {0xDE, "^"},           {0xDC, "\\"},       {0xE2, "ろ"},
      {0x1C, "変換"},  {0x1D, "無変換"},      {0xF0, "英数"},     {0xF2, "ひらがな"},
      {0xF3, "半角/全角"}, {0xF4, "半角/全角"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemKeyName(static_cast<std::uint8_t>(c.key)), QString::fromUtf8(c.name)) << c.key;
  }
  // 半角/全角 is stored by its first code; a US system's names still read back.
  EXPECT_EQ(ParseShortCut(QString::fromUtf8("Ctrl+Alt+半角/全角")), 0xC0F3);
  EXPECT_EQ(ParseShortCut(QStringLiteral("Ctrl+Alt+`")), 0xC0C0);
  EXPECT_EQ(ParseShortCut(QStringLiteral("Ctrl+Alt+'")), 0xC0DE);
  EXPECT_EQ(ParseShortCut(QStringLiteral("Alt+=")), 0x80BB);
  EXPECT_EQ(FormatShortCut(0xC0C0), "Ctrl+Alt+@");
  // The "^" key is no Ctrl prefix: nothing follows it.
  EXPECT_EQ(ParseShortCut(QStringLiteral("Ctrl+Alt+^")), 0xC0DE);
  EXPECT_EQ(ParseShortCut(QStringLiteral("^^")), 0x40DE);
  // Codes that stand for no key of a keyboard have no name.
  for (const int key : {0x00, 0x01, 0x07, 0x0A, 0x3A, 0x40, 0x88, 0xFF}) {
    EXPECT_EQ(SystemKeyName(static_cast<std::uint8_t>(key)), QString()) << key;
  }
}

TEST(ShortCutTest, SplitsIntoKeyCodeAndModifiers) {
  const struct {
    TShortCut value;
    std::uint16_t key;
    TShiftState shift;
  } cases[] = {
      {0xC041, 0x41, ssCtrl | ssAlt},
      {0x207B, 0x7B, ssShift},
      {0xE070, 0x70, ssShift | ssCtrl | ssAlt},
      {0x1F41, 0x1F41, 0},  // the unused bits travel with the key code
      {0x0000, 0, 0},
  };
  for (const auto& c : cases) {
    const TSplitShortCut split = SplitShortCut(c.value);
    EXPECT_EQ(split.Key, c.key) << std::hex << c.value;
    EXPECT_EQ(split.Shift, c.shift) << std::hex << c.value;
  }
}

}  // namespace
}  // namespace temirio
