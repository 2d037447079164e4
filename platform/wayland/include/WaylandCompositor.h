#pragma once

#include <QString>

namespace temirio {

// Why no Wayland compositor answers on $WAYLAND_DISPLAY, in the words the user reads; empty when
// one does. Connects and disconnects at once.
QString CompositorConnectionProblem();

// The words for a compositor that could not be reached.
QString NoCompositorText();

}  // namespace temirio
