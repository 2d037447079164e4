#include "VirtualKeys.h"

#include <X11/XF86keysym.h>
#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#include <X11/keysymdef.h>

namespace temirio {

namespace {

struct TKeyRow {
  std::uint16_t virtualKey;
  TKeySym keySym;
  // False for a keysym that only names the key when reading a key event: grabbing it would also
  // take the key at its other level (the keypad's 7 for Home).
  bool grab = true;
};

// Letters, digits and the function keys follow below as ranges; everything else is listed here.
constexpr TKeyRow kKeyRows[] = {
    {0x08, XK_BackSpace},
    {0x09, XK_Tab},
    {0x09, XK_ISO_Left_Tab, false},  // Shift+Tab
    {0x0C, XK_Clear},
    {0x0C, XK_KP_Begin, false},
    {0x0D, XK_Return},
    {0x0D, XK_KP_Enter},  // one code for both Enter keys
    {0x10, XK_Shift_L},
    {0x10, XK_Shift_R},
    {0x11, XK_Control_L},
    {0x11, XK_Control_R},
    {0x12, XK_Alt_L},
    {0x12, XK_Alt_R},
    {0x12, XK_Meta_L, false},  // the Alt key with Shift held
    {0x12, XK_Meta_R, false},
    {0x13, XK_Pause},
    {0x13, XK_Break, false},  // Ctrl+Pause
    {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},
    {0x1C, XK_Henkan_Mode},  // 変換
    {0x1D, XK_Muhenkan},     // 無変換
    {0x20, XK_space},
    {0x21, XK_Prior},
    {0x21, XK_KP_Prior, false},
    {0x22, XK_Next},
    {0x22, XK_KP_Next, false},
    {0x23, XK_End},
    {0x23, XK_KP_End, false},
    {0x24, XK_Home},
    {0x24, XK_KP_Home, false},
    {0x25, XK_Left},
    {0x25, XK_KP_Left, false},
    {0x26, XK_Up},
    {0x26, XK_KP_Up, false},
    {0x27, XK_Right},
    {0x27, XK_KP_Right, false},
    {0x28, XK_Down},
    {0x28, XK_KP_Down, false},
    {0x29, XK_Select},
    {0x2B, XK_Execute},
    {0x2C, XK_Print},
    {0x2C, XK_Sys_Req, false},  // Alt+Print Screen
    {0x2D, XK_Insert},
    {0x2D, XK_KP_Insert, false},
    {0x2E, XK_Delete},
    {0x2E, XK_KP_Delete, false},
    {0x2F, XK_Help},
    {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},
    {0x5D, XK_Menu},
    {0x5F, XF86XK_Sleep},
    {0x60, XK_KP_0},
    {0x61, XK_KP_1},
    {0x62, XK_KP_2},
    {0x63, XK_KP_3},
    {0x64, XK_KP_4},
    {0x65, XK_KP_5},
    {0x66, XK_KP_6},
    {0x67, XK_KP_7},
    {0x68, XK_KP_8},
    {0x69, XK_KP_9},
    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock},
    {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},
    {0xA5, XK_Alt_R},
    {0xA6, XF86XK_Back},
    {0xA7, XF86XK_Forward},
    {0xA8, XF86XK_Refresh},
    {0xA9, XF86XK_Stop},
    {0xAA, XF86XK_Search},
    {0xAB, XF86XK_Favorites},
    {0xAC, XF86XK_HomePage},
    {0xAD, XF86XK_AudioMute},
    {0xAE, XF86XK_AudioLowerVolume},
    {0xAF, XF86XK_AudioRaiseVolume},
    {0xB0, XF86XK_AudioNext},
    {0xB1, XF86XK_AudioPrev},
    {0xB2, XF86XK_AudioStop},
    {0xB3, XF86XK_AudioPlay},
    {0xB4, XF86XK_Mail},
    {0xB5, XF86XK_AudioMedia},
    {0xB6, XF86XK_MyComputer},
    {0xB7, XF86XK_Calculator},
    {0xBA, XK_semicolon},
    {0xBA, XK_colon},  // a Japanese keyboard's ":" key, which Windows codes as the US ";" key
    {0xBB, XK_equal},
    {0xBC, XK_comma},
    {0xBD, XK_minus},
    {0xBE, XK_period},
    {0xBF, XK_slash},
    {0xC0, XK_grave},
    {0xC0, XK_at},  // the Japanese "@" key
    {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},
    {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
    {0xDE, XK_asciicircum},  // the Japanese "^" key
    {0xE2, XK_less},  // the extra key of 102-key keyboards, as X's US layout fills it
    // A Japanese keyboard's own keys, coded as Windows' Japanese keyboard codes them.
    {0xF0, XK_Eisu_toggle},  // 英数, Caps Lock with Shift
    {0xF2, XK_Hiragana_Katakana},
    // 半角/全角: Windows toggles the key between these two codes at each press.
    {0xF3, XK_Zenkaku_Hankaku},
    {0xF4, XK_Zenkaku_Hankaku},
};

// Keys that Windows codes by both of their first levels: on a Japanese keyboard ";" shares its
// key with "+" (the US "=" key's code) and the ろ key types "\" as the ¥ key does.
struct TKeyPairRow {
  std::uint16_t virtualKey;
  TKeySym first;
  TKeySym second;
};
constexpr TKeyPairRow kKeyPairRows[] = {
    {0xBB, XK_semicolon, XK_plus},
    {0xE2, XK_backslash, XK_underscore},
};

bool IsKeypadKeySym(TKeySym keySym) { return keySym >= XK_KP_Space && keySym <= XK_KP_Equal; }

// Every code whose grab takes a key with `keySym` at its first level, by the table alone.
std::vector<std::uint16_t> GrabbingCodesOf(TKeySym keySym) {
  if (keySym >= XK_0 && keySym <= XK_9) return {static_cast<std::uint16_t>('0' + (keySym - XK_0))};
  if (keySym >= XK_a && keySym <= XK_z) return {static_cast<std::uint16_t>('A' + (keySym - XK_a))};
  if (keySym >= XK_F1 && keySym <= XK_F24) {
    return {static_cast<std::uint16_t>(0x70 + (keySym - XK_F1))};
  }
  std::vector<std::uint16_t> codes;
  for (const TKeyRow& row : kKeyRows) {
    if (row.keySym == keySym && row.grab) codes.push_back(row.virtualKey);
  }
  return codes;
}

}  // namespace

std::vector<TKeySym> VirtualKeyToKeySyms(std::uint16_t virtualKey) {
  const TKeySym key = virtualKey;
  if (key >= '0' && key <= '9') return {XK_0 + (key - '0')};
  // The key of a letter produces the small letter at its first level.
  if (key >= 'A' && key <= 'Z') return {XK_a + (key - 'A')};
  if (key >= 0x70 && key <= 0x87) return {XK_F1 + (key - 0x70)};
  std::vector<TKeySym> keySyms;
  for (const TKeyRow& row : kKeyRows) {
    if (row.virtualKey == virtualKey && row.grab) keySyms.push_back(row.keySym);
  }
  return keySyms;
}

std::vector<std::uint16_t> KeyVirtualKeys(TKeySym first, TKeySym second) {
  for (const TKeyPairRow& row : kKeyPairRows) {
    if (row.first == first && row.second == second) return {row.virtualKey};
  }
  std::vector<std::uint16_t> codes = GrabbingCodesOf(first);
  // The keypad's digits sit at the level that Num Lock selects; its first level (Home for 7)
  // only names the key in events.
  if (codes.empty() && IsKeypadKeySym(second)) codes = GrabbingCodesOf(second);
  return codes;
}

std::uint16_t KeySymToVirtualKey(TKeySym keySym) {
  if (keySym >= XK_0 && keySym <= XK_9) return static_cast<std::uint16_t>('0' + (keySym - XK_0));
  if (keySym >= XK_a && keySym <= XK_z) return static_cast<std::uint16_t>('A' + (keySym - XK_a));
  if (keySym >= XK_A && keySym <= XK_Z) return static_cast<std::uint16_t>('A' + (keySym - XK_A));
  if (keySym >= XK_F1 && keySym <= XK_F24) {
    return static_cast<std::uint16_t>(0x70 + (keySym - XK_F1));
  }
  // The rows run in code order, so a keysym shared by two codes gives the lower one.
  for (const TKeyRow& row : kKeyRows) {
    if (row.keySym == keySym) return row.virtualKey;
  }
  return 0;
}

}  // namespace temirio
