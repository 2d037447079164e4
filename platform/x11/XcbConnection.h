#pragma once

#include "XcbReply.h"

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace temirio {

// Waits for the reply to one request: null when the server answered with an error (kept in
// `error` when the caller asks for it) or when the connection has broken.
template <typename Reply, typename Cookie>
XcbReply<Reply> FetchReply(xcb_connection_t* connection,
                           Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                           Cookie cookie, XcbError* error = nullptr) {
  xcb_generic_error_t* raw = nullptr;
  XcbReply<Reply> result(reply(connection, cookie, &raw));
  XcbError owned(raw);
  if (error) *error = std::move(owned);
  return result;
}

// One connection to the X server named by $DISPLAY, with its first screen.
class XcbConnection {
 public:
  // Throws temirio::Exception when there is no X server to talk to.
  XcbConnection();
  ~XcbConnection();
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  const xcb_screen_t& Screen() const { return *screen_; }
  xcb_window_t Root() const { return screen_->root; }
  // True once the server has gone away or the stream broke; every later request fails.
  bool Broken() const { return xcb_connection_has_error(connection_) != 0; }

  xcb_atom_t Atom(std::string_view name);

  // The 32-bit items of a property (WINDOW, ATOM, CARDINAL); empty when it is not set, has
  // another format, or the window is gone.
  std::vector<std::uint32_t> Property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

 private:
  xcb_connection_t* connection_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
};

}  // namespace temirio
