#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace temirio {

// A shortcut: a Windows virtual-key code in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000;
// 0 is no shortcut. Key codes stay Windows virtual-key codes on every platform, since the
// settings file stores them by name.
using TShortCut = std::uint16_t;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// A set of the modifiers Shift, Ctrl and Alt.
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssCtrl = 0x02;
inline constexpr TShiftState ssAlt = 0x04;

// The built-in key names, then the three modifier prefixes.
inline constexpr std::array<const char*, 18> ShortCutKeyNames = {
    "BkSp", "Tab",  "Esc",   "Enter", "Space", "PgUp", "PgDn",   "End",   "Home",
    "Left", "Up",   "Right", "Down",  "Ins",   "Del",  "Shift+", "Ctrl+", "Alt+"};

// The text form: "Shift+", "Ctrl+", "Alt+" in that order, then the key name; empty when the key
// has no name, whatever the modifiers.
QString FormatShortCut(TShortCut ShortCut);
// The modifier prefixes of the text form alone ("Ctrl+Alt+"), the key left out.
QString ShortCutPrefix(TShortCut ShortCut);

// The value of a text: modifier prefixes in any order and case ("^" for Ctrl too), then a key
// name matched without regard to case; 0 when the text names no key. Nothing is trimmed.
TShortCut ParseShortCut(const QString& Text);

struct TSplitShortCut {
  std::uint16_t Key;  // bits 0-12 of the value
  TShiftState Shift;
};
TSplitShortCut SplitShortCut(TShortCut ShortCut);

// The name of a key that has no built-in name, as a US keyboard layout names it, or the empty
// text for a code with no key. Fixed, so that a stored shortcut reads back the same whatever the
// user's keyboard layout.
QString SystemKeyName(std::uint8_t Key);

}  // namespace temirio
