#include "XcbScreenGrabber.h"

#include "Bitmap.h"

namespace temirio {

// Placeholder until the X11 grabber lands.
TRect XcbScreenGrabber::PrimaryScreen() { return {}; }
std::optional<TRect> XcbScreenGrabber::ForegroundWindowFrame() { return std::nullopt; }
std::optional<TRect> XcbScreenGrabber::ForegroundClientArea() { return std::nullopt; }
void XcbScreenGrabber::Grab(const TRect&, TBitmap&) {}

}  // namespace temirio
