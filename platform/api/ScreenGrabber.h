#pragma once

#include <QString>
#include <optional>

namespace temirio {

class TBitmap;

// A rectangle in root-window (screen) coordinates.
struct TRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// What a capture takes: the hotkeys of index 1 to 3, and the whole screen for the timers.
enum class TCaptureKind { WholeScreen, WindowFrame, ClientArea };

// The screen as the capture pipeline sees it.
class IScreenGrabber {
 public:
  virtual ~IScreenGrabber() = default;
  // Why this desktop does not let the grabber capture `kind`, in the words the user reads; empty
  // when it does. A refused kind is never stood in for by another: its hotkey is refused and a
  // capture of it fails with this text, so no file shows something else.
  virtual QString Refusal(TCaptureKind /*kind*/) const { return {}; }
  // The primary display.
  virtual TRect PrimaryScreen() = 0;
  // The foreground window with its frame and title bar; nullopt when no window is in front.
  virtual std::optional<TRect> ForegroundWindowFrame() = 0;
  // The foreground window's client area; nullopt when no window is in front.
  virtual std::optional<TRect> ForegroundClientArea() = 0;
  // Copies the pixels shown on the screen in `area` into `into`, a pfDevice bitmap of the area's
  // size, writing every byte of it. Parts of the area outside the screen come out black.
  virtual void Grab(const TRect& area, TBitmap& into) = 0;
  // The same for a grab that is converted at once: `into` may instead be made to borrow the
  // grabber's own buffer (Borrowed()), which stays valid until the next grab or Rest.
  virtual void GrabShared(const TRect& area, TBitmap& into) { Grab(area, into); }
  // Gives back what is kept between grabs to make them quick, once captures have stopped for a
  // while; the next grab makes it again.
  virtual void Rest() {}
  // A capture of the primary screen may follow soon: makes again, without waiting for it, what
  // Rest gave back (or what the first grab would make), so that the grab finds it ready.
  virtual void Wake() {}
};

}  // namespace temirio
