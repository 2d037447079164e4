// Exits 0 while some client holds an active grab of the keyboard (a menu that is open and takes
// the keys), 1 while nobody does. The tests wait for it before they type into a menu: keys sent
// after the menu is mapped but before it grabs go to whatever window has the focus.
#include <xcb/xcb.h>

#include <cstdlib>

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return 2;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
      connection,
      xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                        XCB_GRAB_MODE_ASYNC),
      nullptr);
  const bool heldElsewhere = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
  }
  std::free(reply);
  xcb_disconnect(connection);
  return heldElsewhere ? 0 : 1;
}
