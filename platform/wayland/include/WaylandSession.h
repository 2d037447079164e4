#pragma once

#include <QByteArray>

namespace temirio {

// Whether the desktop session is a Wayland one, from $WAYLAND_DISPLAY and $XDG_SESSION_TYPE:
// either says so. Such a session is served by the Wayland back end even where Qt itself runs on
// XWayland, whose X server shows only the X clients' pixels.
bool IsWaylandSession(const QByteArray& waylandDisplay, const QByteArray& sessionType);
// The same for this process's environment.
bool IsWaylandSession();

}  // namespace temirio
