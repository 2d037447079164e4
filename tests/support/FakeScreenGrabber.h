#pragma once

#include "Bitmap.h"
#include "ScreenGrabber.h"

#include <cstring>
#include <functional>
#include <vector>

namespace temirio {

// A screen of a fixed size whose every pixel is one BGRX colour, with an optional foreground
// window. Records the areas it was asked to grab.
class FakeScreenGrabber : public IScreenGrabber {
 public:
  TRect PrimaryScreen() override { return screen; }
  std::optional<TRect> ForegroundWindowFrame() override { return frame; }
  std::optional<TRect> ForegroundClientArea() override { return client; }
  void Grab(const TRect& area, TBitmap& into) override {
    grabs.push_back(area);
    if (onGrab) onGrab();
    for (int y = 0; y < into.Height(); ++y) {
      std::uint8_t* row = into.ScanLine(y);
      for (int x = 0; x < into.Width(); ++x) std::memcpy(row + 4 * x, &pixel, 4);
    }
  }

  TRect screen{0, 0, 64, 48};
  std::optional<TRect> frame;
  std::optional<TRect> client;
  std::uint32_t pixel = 0x00FFFFFF;  // white
  std::vector<TRect> grabs;
  // Runs at each grab, to look at what else was done by then.
  std::function<void()> onGrab;
};

}  // namespace temirio
