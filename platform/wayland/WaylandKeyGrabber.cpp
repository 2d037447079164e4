/*
 * Refuses hotkeys, giving a text that says what to do instead, and translates native key codes to
 * virtual keys. The map for that is built once, in the constructor, from xkbcommon's default
 * layout.
 */
#include "WaylandKeyGrabber.h"

#include "XkbKeyboardKeys.h"

#include <memory>
#include <xkbcommon/xkbcommon.h>

namespace temirio {

// Wayland tells a client its keymap only while one of its surfaces has the keyboard.
TKeyboardMap DefaultKeyboardMap() {
  const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
      xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
  if (!context) return {};
  // Null names select xkbcommon's defaults, which the XKB_DEFAULT_ environment variables can
  // change. Declared after the context, the keymap is released before it.
  const std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
      xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS),
      xkb_keymap_unref);
  if (!keymap) return {};
  return TKeyboardMap(KeyboardKeysOf(keymap.get()));
}

WaylandKeyGrabber::WaylandKeyGrabber() : keyboardMap_(DefaultKeyboardMap()) {}

TGrabResult WaylandKeyGrabber::Grab(const TKeyCombination&, const TKeyAction&) {
  return TGrabResult::NotPossibleHere;
}

QString WaylandKeyGrabber::NotPossibleReason() const {
  return QStringLiteral(
      "このデスクトップではホットキーを登録できません。デスクトップのキー設定で "
      "temirio --capture … を割り当ててください");
}

bool WaylandKeyGrabber::Ungrab(const TKeyCombination&) { return false; }

std::uint16_t WaylandKeyGrabber::VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const {
  return keyboardMap_.VirtualKeyOf(nativeKeyCode);
}

}  // namespace temirio
