#pragma once

#include <QString>
#include <cstdint>
#include <functional>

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
  // Handed to the desktop, which binds it or another key as it and the user decide (the
  // GlobalShortcuts portal): what it chose is DesktopTrigger's.
  DesktopDecides,
  HeldByOtherProgram,  // another client of the desktop holds it
  HeldByOurHotKey,     // another hotkey of this program holds it
  NoSuchKey,           // no key of the keyboard produces the key code
  NotPossibleHere,     // this desktop takes no such grab from a program; the reason says why
};

// What a hotkey does, for a desktop that keeps the binding itself.
struct TKeyAction {
  // The kind of the command line's `--capture` that does what a press does ("desktop"...); the
  // shortcut's stable name too.
  QString captureKind;
  // The action as the desktop shows it to the user ("デスクトップ").
  QString description;
  // Called on each press that reaches this program.
  std::function<void()> onPress;
  // The hotkey's index, 1 to 5, which a press reports, and so the kind of the control service's
  // Capture that does what a press does.
  int hotKey = 0;
};

// System-wide key combinations: a grabbed combination reaches this program whichever window has
// the keyboard focus.
class IKeyGrabber {
 public:
  virtual ~IKeyGrabber() = default;
  // Grabs `combination`; each press then calls `action.onPress` on the GUI thread, from the event
  // loop, or calls the control service's Capture(`action.hotKey`) where the desktop runs commands.
  // A key is held by one grab at a time, never shared: a combination whose keys and modifiers one
  // of this grabber's grabs already holds is refused with HeldByOurHotKey (the X server would
  // let the second grab silently replace the first).
  virtual TGrabResult Grab(const TKeyCombination& combination, const TKeyAction& action) = 0;
  // Why Grab answers NotPossibleHere, in the words the user reads; empty for a grabber that
  // never does.
  virtual QString NotPossibleReason() const { return {}; }
  // Drops the grab of `combination`; false when there was none.
  virtual bool Ungrab(const TKeyCombination& combination) = 0;
  // For a DesktopDecides grab: the key the desktop says it gave the action, in its words; empty
  // while it has not said or gave none.
  virtual QString DesktopTrigger(const TKeyCombination& /*combination*/) const { return {}; }
  // Called whenever DesktopTrigger may say something new.
  std::function<void()> OnDesktopTriggersChanged;
  // Called on the GUI thread when a modifier of a grabbed combination goes down, alone or with
  // other modifiers of that combination: the press of its key may follow, a tenth of a second
  // later as people type, which the program can use to get ready. Grabbers that cannot see the
  // keyboard never call it.
  std::function<void()> OnHotKeyMayFollow;
  // The key code whose grab takes the key with this native key code (an X keycode), whatever
  // Shift or the keyboard's group make it type now; 0 when no key code's grab takes it.
  virtual std::uint16_t VirtualKeyOfKeyCode(std::uint32_t nativeKeyCode) const = 0;
};

}  // namespace temirio
