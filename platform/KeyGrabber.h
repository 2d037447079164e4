#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace temirio {

// A key with Shift, Ctrl and Alt. The key is a Windows virtual-key code, as shortcuts hold it.
struct TKeyCombination {
  std::uint16_t keyCode = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const TKeyCombination&, const TKeyCombination&) = default;
};

// Why a combination was or was not grabbed.
enum class TGrabResult {
  Grabbed,
  HeldByOtherProgram,  // another client of the desktop holds it
  HeldByOurHotKey,     // another hotkey of this program holds it
  NoSuchKey,           // no key of the keyboard produces the key code
};

// System-wide key combinations: a grabbed combination reaches this program whichever window has
// the keyboard focus.
class IKeyGrabber {
 public:
  virtual ~IKeyGrabber() = default;
  // Grabs `combination`; each press then calls `onPress` on the GUI thread, from the event loop.
  // A combination is held by one grab at a time, never shared.
  virtual TGrabResult Grab(const TKeyCombination& combination, std::function<void()> onPress) = 0;
  // Drops the grab of `combination`; false when there was none.
  virtual bool Ungrab(const TKeyCombination& combination) = 0;
  // Brings `window` to the foreground on behalf of the press being handled.
  virtual void ActivateWindow(QWidget& window) = 0;
  // The key code whose grab takes the key with this native key code (an X keycode), whatever
  // Shift or the keyboard's group make it type now; 0 when no key code's grab takes it.
  virtual std::uint16_t VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const = 0;
};

}  // namespace temirio
