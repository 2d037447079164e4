/*
 * Tries a connection and closes it at once, so an empty text means a compositor was there; the
 * failure text falls back to wayland-0, libwayland's default name.
 */
#include "WaylandCompositor.h"

#include <QByteArray>
#include <wayland-client.h>

namespace temirio {

QString NoCompositorText() {
  const QByteArray name = qgetenv("WAYLAND_DISPLAY");
  return QStringLiteral("Wayland のコンポジターに接続できません (WAYLAND_DISPLAY=%1)")
      .arg(name.isEmpty() ? QStringLiteral("wayland-0") : QString::fromLocal8Bit(name));
}

QString CompositorConnectionProblem() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return NoCompositorText();
  wl_display_disconnect(display);
  return {};
}

}  // namespace temirio
