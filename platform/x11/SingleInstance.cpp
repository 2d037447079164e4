#include "SingleInstance.h"

namespace temirio {

TSingleInstance::TSingleInstance(const QString& className) {
  xcb_connection_t* const c = connection_.get();
  const xcb_atom_t selection = connection_.Atom(className.toStdString());
  const xcb_window_t owner = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, connection_.Root(), -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  // Looking and taking under a server grab: of two programs starting at once, the second sees
  // the first one's ownership instead of taking the selection over.
  xcb_grab_server(c);
  auto current = FetchReply(c, xcb_get_selection_owner_reply, xcb_get_selection_owner(c, selection));
  if (current && current->owner == XCB_WINDOW_NONE) {
    xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
    current = FetchReply(c, xcb_get_selection_owner_reply, xcb_get_selection_owner(c, selection));
    first_ = current && current->owner == owner;
  }
  xcb_ungrab_server(c);
  xcb_flush(c);
}

}  // namespace temirio
