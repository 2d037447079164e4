#include "XcbConnection.h"

#include "Exception.h"

#include <QString>

namespace temirio {

namespace {

QString DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name && *name ? QString::fromLocal8Bit(name) : QStringLiteral("(DISPLAY 未設定)");
}

}  // namespace

XcbConnection::XcbConnection() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  // xcb_connect never returns null: a failed connection is an object in the error state, which
  // must still be disconnected.
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    throw Exception(QStringLiteral("X サーバー %1 に接続できません").arg(DisplayName()));
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    xcb_disconnect(connection_);
    throw Exception(QStringLiteral("X サーバー %1 に画面がありません").arg(DisplayName()));
  }
  screen_ = screens.data;
}

XcbConnection::~XcbConnection() { xcb_disconnect(connection_); }

xcb_atom_t XcbConnection::Atom(std::string_view name) {
  auto reply = FetchReply(connection_, xcb_intern_atom_reply,
                          xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()),
                                          name.data()));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> XcbConnection::Property32(xcb_window_t window, xcb_atom_t property,
                                                     xcb_atom_t type) {
  // 64 items are more than any property read here holds (_NET_WM_WINDOW_TYPE lists a few atoms).
  auto reply = FetchReply(connection_, xcb_get_property_reply,
                          xcb_get_property(connection_, 0, window, property, type, 0, 64));
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<std::uint32_t>(items, items + count);
}

}  // namespace temirio
