#pragma once

#include "ScreenGrabber.h"

#include <QString>
#include <memory>

namespace temirio {

class WaylandScreenCopy;

// The screen of a Wayland session, copied through the compositor's screen-copy protocol
// (zwlr_screencopy_manager_v1, wlroots) on a connection of our own. The whole screen is every
// output at its place in the layout. The foreground window is known on sway only, from its IPC
// ($SWAYSOCK): elsewhere the window kinds are refused, never replaced by the whole screen.
// Connects at construction, so that what the desktop cannot do is known at start, and again
// after the connection broke.
class WaylandScreenGrabber : public IScreenGrabber {
 public:
  WaylandScreenGrabber();
  ~WaylandScreenGrabber() override;

  QString Refusal(TCaptureKind kind) const override;
  // The rectangle around every output.
  TRect PrimaryScreen() override;
  // sway's focused window; nullopt when the focus is on no window.
  std::optional<TRect> ForegroundWindowFrame() override;
  std::optional<TRect> ForegroundClientArea() override;
  // Copies every output and crops the area from them; parts on no output are black.
  void Grab(const TRect& area, TBitmap& into) override;
  // Lends the copy itself when the area is one whole output already in our layout.
  void GrabShared(const TRect& area, TBitmap& into) override;
  // Gives the copies' buffers back.
  void Rest() override;

 private:
  WaylandScreenCopy& Connected();

  std::unique_ptr<WaylandScreenCopy> copy_;
  QString connectProblem_;
  QString swaySocket_;
};

}  // namespace temirio
