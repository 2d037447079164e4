/*
 * Picks, from what the desktop offers, where the screen and its windows are captured from, or the
 * text that says why not. The first source on offer wins, in the order screen copy, KWin, portal;
 * the window source follows from that choice.
 */
#include "ScreenGrabPlan.h"

namespace temirio {

// A screen that cannot be captured refuses windows too, so its reason goes first.
QString TGrabPlan::Refusal(TCaptureKind kind) const {
  if (!screenRefusal.isEmpty()) return screenRefusal;
  return kind == TCaptureKind::WholeScreen ? QString() : windowRefusal;
}

TGrabPlan PlanGrabs(const TDesktopOffers& offers) {
  TGrabPlan plan;
  if (offers.screenCopyProblem.isEmpty()) {
    plan.screen = TScreenSource::ScreenCopy;
    if (offers.swayIpc) plan.windows = TWindowSource::Sway;
  } else if (offers.kwinScreenShot) {
    plan.screen = TScreenSource::KWin;
    plan.windows = TWindowSource::KWin;
  } else if (offers.screenshotPortal) {
    plan.screen = TScreenSource::Portal;
  } else {
    // The screen copy's own reason comes first: on a wlroots desktop it is the one that matters.
    plan.screenRefusal = offers.screenCopyProblem +
                         QStringLiteral("。KWin の org.kde.KWin.ScreenShot2 も、デスクトップ "
                                        "ポータルの Screenshot もありません");
  }
  // Reached with the portal, or with screen copy when sway's IPC is missing.
  if (plan.screen != TScreenSource::None && plan.windows == TWindowSource::None) {
    plan.windowRefusal = QStringLiteral(
        "このデスクトップでは前面のウィンドウの位置がわからないため、ウィンドウを取り込めません "
        "(sway と KDE Plasma でのみ取り込めます)");
  }
  return plan;
}

}  // namespace temirio
