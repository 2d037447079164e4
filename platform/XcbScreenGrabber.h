#pragma once

#include "ScreenGrabber.h"

namespace temirio {

// The screen of the X server, read through xcb.
class XcbScreenGrabber : public IScreenGrabber {
 public:
  TRect PrimaryScreen() override;
  std::optional<TRect> ForegroundWindowFrame() override;
  std::optional<TRect> ForegroundClientArea() override;
  void Grab(const TRect& area, TBitmap& into) override;
};

}  // namespace temirio
