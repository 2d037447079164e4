#pragma once

#include "ScreenGrabber.h"

#include <QByteArray>
#include <optional>

namespace temirio {

// The focused window as sway's tree places it, in layout coordinates.
struct TSwayWindow {
  TRect frame;   // with the title bar and borders sway draws around it
  TRect client;  // the window's own surface
  friend bool operator==(const TSwayWindow&, const TSwayWindow&) = default;
};

// The focused window of a get_tree reply; nullopt when the focus is on no window (an empty
// workspace, a container of several windows). Throws temirio::Exception on a reply that is not a
// tree.
std::optional<TSwayWindow> FocusedWindowOfTree(const QByteArray& reply);

}  // namespace temirio
