#include "XEmbedTray.h"

#include "XcbConnection.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <string>

namespace temirio {

namespace {

constexpr std::uint8_t kSendEventBit = 0x80;

xcb_connection_t* QtConnection() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The screen that $DISPLAY names, which Qt makes its primary one.
int DefaultScreenNumber() {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) return 0;
  std::free(host);
  return screen;
}

xcb_atom_t AtomOf(xcb_connection_t* connection, const std::string& name) {
  const auto reply = FetchReply(connection, xcb_intern_atom_reply,
                                xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()),
                                                name.data()));
  if (!reply) return XCB_ATOM_NONE;
  return reply->atom;
}

xcb_atom_t TraySelection(xcb_connection_t* connection) {
  return AtomOf(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreenNumber()));
}

}  // namespace

bool XEmbedTrayPresent() {
  xcb_connection_t* connection = QtConnection();
  if (!connection) return false;
  const xcb_atom_t selection = TraySelection(connection);
  if (selection == XCB_ATOM_NONE) return false;
  const auto owner = FetchReply(connection, xcb_get_selection_owner_reply,
                                xcb_get_selection_owner(connection, selection));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

TXEmbedTrayWatch::TXEmbedTrayWatch(std::function<void()> appeared) : appeared_(std::move(appeared)) {
  xcb_connection_t* connection = QtConnection();
  if (!connection) return;
  managerAtom_ = AtomOf(connection, "MANAGER");
  trayAtom_ = TraySelection(connection);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TXEmbedTrayWatch::~TXEmbedTrayWatch() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TXEmbedTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (told_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~kSendEventBit) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (client->type != managerAtom_ || client->format != 32 || client->data.data32[1] != trayAtom_) {
    return false;
  }
  told_ = true;
  if (appeared_) appeared_();
  return false;  // Qt's own tray tracking reads it too
}

}  // namespace temirio
