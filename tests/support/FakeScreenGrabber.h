#pragma once

#include "Bitmap.h"
#include "ScreenGrabber.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace temirio {

// A screen of a fixed size whose every pixel is one BGRX colour, with an optional foreground
// window. Records the areas it was asked to grab. A shared grab lends a buffer of its own, as the
// X11 grabber lends its shared-memory segment; the next grab or Rest scribbles over it, so an
// image that still borrowed it shows that.
class FakeScreenGrabber : public IScreenGrabber {
 public:
  QString Refusal(TCaptureKind kind) const override {
    const auto found = refusals.find(kind);
    return found == refusals.end() ? QString() : found->second;
  }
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

  void GrabShared(const TRect& area, TBitmap& into) override {
    Scribble();
    lent = TBitmap(area.width, area.height);
    Grab(area, lent);
    into.Borrow(area.width, area.height, lent.Bits().data(), lent.Stride());
  }
  void Rest() override {
    Scribble();
    ++rests;
  }
  void Wake() override { ++wakes; }
  void Scribble() { std::fill(lent.Bits().begin(), lent.Bits().end(), std::uint8_t{0x5A}); }

  // The kinds this desktop is said not to allow, with their reasons.
  std::map<TCaptureKind, QString> refusals;
  TRect screen{0, 0, 64, 48};
  std::optional<TRect> frame;
  std::optional<TRect> client;
  std::uint32_t pixel = 0x00FFFFFF;  // white
  std::vector<TRect> grabs;
  // Runs at each grab, to look at what else was done by then.
  std::function<void()> onGrab;
  TBitmap lent;
  int rests = 0;
  int wakes = 0;
};

}  // namespace temirio
