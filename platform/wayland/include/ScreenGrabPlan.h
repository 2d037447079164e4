#pragma once

#include "ScreenGrabber.h"

#include <QString>

namespace temirio {

// Where the Wayland back end takes the whole screen from, in the order it looks for them.
enum class TScreenSource {
  None,
  ScreenCopy,  // the compositor's screen-copy protocol (wlroots), in process
  KWin,        // KWin's org.kde.KWin.ScreenShot2 over D-Bus
  Portal,      // the desktop portal's Screenshot (GNOME and the rest)
};
// Where it learns the foreground window from.
enum class TWindowSource {
  None,
  Sway,  // sway's tree over $SWAYSOCK; the window is cropped from the whole screen
  KWin,  // KWin's CaptureActiveWindow, which gives the window's own pixels
};

// What the desktop was found to offer at start.
struct TDesktopOffers {
  QString screenCopyProblem;  // why the compositor's screen copy cannot be used; empty if it can
  bool swayIpc = false;
  bool kwinScreenShot = false;
  bool screenshotPortal = false;
};

// Which grab serves each capture kind, and why a kind is refused.
struct TGrabPlan {
  TScreenSource screen = TScreenSource::None;
  TWindowSource windows = TWindowSource::None;
  QString screenRefusal;
  QString windowRefusal;

  // The reason `kind` cannot be captured here; empty when it can.
  QString Refusal(TCaptureKind kind) const;
};

// The first whole-screen grab the desktop offers (screen copy, KWin, the portal), and the
// window source that goes with it: sway's tree only beside the screen copy, whose layout its
// rectangles are in; KWin's active window with KWin. The portal gives no window.
TGrabPlan PlanGrabs(const TDesktopOffers& offers);

}  // namespace temirio
