#pragma once

#include <QString>
#include <functional>

namespace temirio {

// How a command from outside the program ended.
enum class TControlResult {
  Done,
  // The program is paused and captures nothing, as it ignores its hotkeys then.
  Paused,
  // A step failed; the text is that of the box the program shows for it.
  Failed,
  // The command asked for something that does not exist (a capture kind out of range).
  BadArgument,
  // This desktop does not let the program capture that kind; the text says why.
  NotPossibleHere,
};

struct TControlAnswer {
  TControlResult result = TControlResult::Done;
  QString text;
  // What comes after the answer has gone out: the box that shows the error, the modal settings
  // dialog, the program's end. A caller never waits for a box to be closed or for the dialog.
  std::function<void()> then;
};

// The running program as commands from outside (the D-Bus service) reach it. Each command does
// what its hotkey or menu item does and answers once that is done.
class IControlTarget {
 public:
  virtual ~IControlTarget() = default;

  // The hotkey of this index: 1 whole screen, 2 window with frame, 3 client area, 4 delayed
  // capture, 5 continuous capture on or off. Answers once the file is written or failed; a kind
  // that this desktop cannot capture (the timers' kinds need the whole screen) is refused at once.
  virtual TControlAnswer Capture(int kind) = 0;
  // What a click on the tray icon does, when it changes the state.
  virtual TControlAnswer SetPaused(bool paused) = 0;
  virtual bool Paused() const = 0;
  // The menu's 設定: a dialog that is open already comes forward instead of a second one.
  virtual TControlAnswer ShowSettings() = 0;
  // The menu's 終了.
  virtual TControlAnswer Quit() = 0;

  // Called with the new state whenever the program pauses or resumes, by whatever way.
  std::function<void(bool paused)> OnPausedChanged;
};

}  // namespace temirio
