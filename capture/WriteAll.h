#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace temirio {

// Writes all `size` bytes to the descriptor, going on after short writes and interrupts; false
// at the first error (errno tells it) or a write that takes nothing.
inline bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace temirio
