/*
 * Either sign is enough: a non-empty WAYLAND_DISPLAY, or XDG_SESSION_TYPE being exactly wayland;
 * unset variables read as empty.
 */
#include "WaylandSession.h"

#include <QtGlobal>

namespace temirio {

bool IsWaylandSession(const QByteArray& waylandDisplay, const QByteArray& sessionType) {
  return !waylandDisplay.isEmpty() || sessionType == "wayland";
}

bool IsWaylandSession() {
  return IsWaylandSession(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
}

}  // namespace temirio
