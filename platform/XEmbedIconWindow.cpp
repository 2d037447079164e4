#include "XEmbedIconWindow.h"

#include "XcbConnection.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace temirio {

namespace {

// Qt names the widget behind an XEmbed tray icon so.
bool IsIconWindow(const QObject* object) {
  return object->isWidgetType() && object->objectName() == u"QSystemTrayIconSys";
}

xcb_connection_t* QtConnection() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

void UseDefaultColormap(xcb_connection_t* connection, xcb_window_t window) {
  const auto attributes = FetchReply(connection, xcb_get_window_attributes_reply,
                                     xcb_get_window_attributes(connection, window));
  const auto geometry =
      FetchReply(connection, xcb_get_geometry_reply, xcb_get_geometry(connection, window));
  if (!attributes || !geometry) return;
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
       xcb_screen_next(&screens)) {
    const xcb_screen_t& screen = *screens.data;
    if (screen.root != geometry->root) continue;
    if (attributes->visual != screen.root_visual || attributes->colormap == screen.default_colormap) {
      return;
    }
    const std::uint32_t colormap = screen.default_colormap;
    xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, &colormap);
    xcb_flush(connection);
    return;
  }
}

}  // namespace

XEmbedIconWindow::XEmbedIconWindow() { qApp->installEventFilter(this); }

// The window exists by the time its widget is shown, and Qt makes a new one each time a tray
// appears, so the show is the moment to fix it.
bool XEmbedIconWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && IsIconWindow(watched)) {
    if (xcb_connection_t* connection = QtConnection()) {
      UseDefaultColormap(connection, static_cast<xcb_window_t>(static_cast<QWidget*>(watched)->winId()));
    }
  }
  return false;
}

void XEmbedIconWindow::PaintNow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (IsIconWindow(widget) && widget->isVisible()) widget->repaint();
  }
  // A round trip rather than a flush: the screen is grabbed through a connection of its own,
  // which the server may serve first, and the picture is on the screen only once the server has
  // answered a request sent after it.
  if (xcb_connection_t* connection = QtConnection()) {
    FetchReply(connection, xcb_get_input_focus_reply, xcb_get_input_focus(connection));
  }
}

}  // namespace temirio
