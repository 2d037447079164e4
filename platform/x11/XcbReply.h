#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace temirio {

// Frees what xcb hands out with malloc: replies and errors.
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeDeleter>;
using XcbError = std::unique_ptr<xcb_generic_error_t, FreeDeleter>;

}  // namespace temirio
