#pragma once

#include "KeyGrabber.h"
#include "KeyboardMap.h"

namespace temirio {

// The keys of the layout that $XKB_DEFAULT_LAYOUT and its kin name, or xkbcommon's own default.
TKeyboardMap DefaultKeyboardMap();

// Hotkeys in a Wayland session where the desktop offers no way to bind them: a Wayland compositor
// gives no program keys that another window has the focus for, so every grab is refused with the
// reason and the way around it (a key of the desktop's own settings that runs the program's
// command line). The dialog's hotkey edits still read keys, through the keyboard layout that
// xkbcommon's defaults name; the grabbers of the desktops that do bind keys derive from it.
class WaylandKeyGrabber : public IKeyGrabber {
 public:
  WaylandKeyGrabber();

  TGrabResult Grab(const TKeyCombination& combination, const TKeyAction& action) override;
  QString NotPossibleReason() const override;
  bool Ungrab(const TKeyCombination& combination) override;
  std::uint16_t VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const override;

 private:
  TKeyboardMap keyboardMap_;
};

}  // namespace temirio
