#pragma once

#include "ScreenGrabPlan.h"
#include "ScreenGrabber.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace temirio {

class WaylandScreenCopy;

// The screen of a Wayland session, from the first of these that the desktop offers at start
// (PlanGrabs): the compositor's screen-copy protocol (zwlr_screencopy_manager_v1, wlroots) on a
// connection of our own, every output at its place in the layout; KWin's ScreenShot2; the
// desktop portal's Screenshot. The foreground window comes from sway's IPC ($SWAYSOCK), cropped
// from the screen copy, or from KWin's own capture of the active window: elsewhere the window
// kinds are refused, never replaced by the whole screen. KWin and the portal give the picture
// and its size at once, so PrimaryScreen and the window rectangles (at 0, 0) hold that picture
// for the Grab that follows.
class WaylandScreenGrabber : public IScreenGrabber {
 public:
  WaylandScreenGrabber();
  ~WaylandScreenGrabber() override;

  QString Refusal(TCaptureKind kind) const override;
  // The rectangle around every output (the screen copy), or the size of the picture taken.
  TRect PrimaryScreen() override;
  // The focused or active window; nullopt when the focus is on no window.
  std::optional<TRect> ForegroundWindowFrame() override;
  std::optional<TRect> ForegroundClientArea() override;
  // Copies every output and crops the area from them; parts on no output are black. With KWin
  // or the portal, crops the picture held since the call before, or takes the whole screen.
  void Grab(const TRect& area, TBitmap& into) override;
  // Lends the copy itself when the area is one whole output already in our layout, or the
  // whole picture that KWin or the portal gave.
  void GrabShared(const TRect& area, TBitmap& into) override;
  // Gives the copies' buffers back.
  void Rest() override;

 private:
  WaylandScreenCopy& Connected();
  TRect Held(QImage image);
  QImage WholeScreenImage();
  QImage TakeHeldOrWholeScreen();
  std::optional<TRect> ActiveWindow(bool withFrame);

  TGrabPlan plan_;
  std::unique_ptr<WaylandScreenCopy> copy_;
  QString swaySocket_;
  std::optional<QImage> held_;  // taken for the next Grab
  QImage lent_;                 // the picture the last grab took from
};

}  // namespace temirio
