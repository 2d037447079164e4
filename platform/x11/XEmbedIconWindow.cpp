#include "XEmbedIconWindow.h"

#include "XcbConnection.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <xcb/xinput.h>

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

// The major opcode of the XInput extension on Qt's connection, 0 where the server has none.
std::uint8_t InputOpcode() {
  static const std::uint8_t opcode = [] {
    xcb_connection_t* connection = QtConnection();
    if (!connection) return std::uint8_t{0};
    static constexpr char kName[] = "XInputExtension";
    const auto reply = FetchReply(connection, xcb_query_extension_reply,
                                  xcb_query_extension(connection, sizeof kName - 1, kName));
    return reply && reply->present ? reply->major_opcode : std::uint8_t{0};
  }();
  return opcode;
}

}  // namespace

XEmbedIconWindow::XEmbedIconWindow() {
  qApp->installEventFilter(this);
  qApp->installNativeEventFilter(this);
}

XEmbedIconWindow::~XEmbedIconWindow() { qApp->removeNativeEventFilter(this); }

// The window exists by the time its widget is shown, and Qt makes a new one each time a tray
// appears, so the show is the moment to fix it. Qt tells each window when a modal window
// starts and stops blocking it.
bool XEmbedIconWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Show && type != QEvent::WindowBlocked && type != QEvent::WindowUnblocked) {
    return false;
  }
  if (!IsIconWindow(watched)) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (type == QEvent::Show) {
    if (xcb_connection_t* connection = QtConnection()) {
      UseDefaultColormap(connection, static_cast<xcb_window_t>(widget->winId()));
    }
    return false;
  }
  std::erase_if(blocked_, [widget](const QPointer<QWidget>& blocked) { return !blocked || blocked == widget; });
  if (type == QEvent::WindowBlocked) blocked_.emplace_back(widget);
  return false;
}

// Qt reads the press as well, to keep the time of the user's latest action (which a window it
// brings forward needs); then it drops it. Where the server has XInput 2, Qt asks for the
// pointer's events in that form instead of the core one.
bool XEmbedIconWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || blocked_.empty()) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  xcb_window_t window = XCB_NONE;
  std::uint32_t detail = 0;
  switch (event->response_type & ~0x80) {
    case XCB_BUTTON_PRESS: {
      const auto* press = static_cast<const xcb_button_press_event_t*>(message);
      window = press->event;
      detail = press->detail;
      break;
    }
    case XCB_GE_GENERIC: {
      const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
      if (generic->event_type != XCB_INPUT_BUTTON_PRESS || generic->extension != InputOpcode()) return false;
      const auto* press = static_cast<const xcb_input_button_press_event_t*>(message);
      // Qt also asks for some events of the physical devices: a press comes once from the
      // device itself and once from the master pointer it drives, which is the one taken.
      if (press->deviceid == press->sourceid) return false;
      window = press->event;
      detail = press->detail;
      break;
    }
    default: return false;
  }
  const bool onBlockedIcon = std::any_of(blocked_.begin(), blocked_.end(), [window](const QPointer<QWidget>& icon) {
    return icon && icon->isVisible() && icon->internalWinId() == window;
  });
  if (!onBlockedIcon) return false;
  Qt::MouseButton button = Qt::NoButton;
  switch (detail) {
    case 1: button = Qt::LeftButton; break;
    case 2: button = Qt::MiddleButton; break;
    case 3: button = Qt::RightButton; break;
    default: return false;
  }
  // From the event loop, not inside Qt's event reading: the handler may open a modal box.
  QMetaObject::invokeMethod(
      this, [this, button] {
        if (OnBlockedPress) OnBlockedPress(button);
      },
      Qt::QueuedConnection);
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
