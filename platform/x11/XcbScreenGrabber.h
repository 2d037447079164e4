#pragma once

#include "ScreenGrabber.h"

#include <memory>

namespace temirio {

// The screen of the X server named by $DISPLAY, read through xcb on a connection of its own, so
// that it works whatever Qt platform runs and before any window exists. It connects on first
// use and again after the server has gone away; each call throws temirio::Exception when no
// server can be reached. Pixels come through MIT-SHM where the server offers it.
class XcbScreenGrabber : public IScreenGrabber {
 public:
  XcbScreenGrabber();
  ~XcbScreenGrabber() override;

  // The primary RandR output's rectangle, or the whole root window where there is none; kept
  // until RandR reports a change.
  TRect PrimaryScreen() override;
  // The window manager's frame around the active window (_NET_ACTIVE_WINDOW); nullopt when no
  // window or the desktop is active.
  std::optional<TRect> ForegroundWindowFrame() override;
  std::optional<TRect> ForegroundClientArea() override;
  // Copies from the root window, so that the pixels are those on the screen, overlapping
  // windows included.
  void Grab(const TRect& area, TBitmap& into) override;
  // Lends the shared-memory segment itself where its pixels are already BGRX.
  void GrabShared(const TRect& area, TBitmap& into) override;
  // Gives the shared memory's pages back, keeping the segment attached where it is a memfd and
  // detaching it otherwise.
  void Rest() override;
  // Has the server copy the primary screen into the segment, made if need be, and answers
  // nobody: the server's writes bring the pages back. Best effort: what fails shows at the next
  // grab.
  void Wake() override;

 private:
  struct Session;
  Session& Connected();

  std::unique_ptr<Session> session_;
};

}  // namespace temirio
