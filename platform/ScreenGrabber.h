#pragma once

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

// The screen as the capture pipeline sees it.
class IScreenGrabber {
 public:
  virtual ~IScreenGrabber() = default;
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
};

}  // namespace temirio
