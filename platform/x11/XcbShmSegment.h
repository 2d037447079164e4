#pragma once

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>

namespace temirio {

// A System V shared-memory segment that both this process and the X server have attached, for
// MIT-SHM image transfers. The segment is marked for removal as soon as it is attached here, so
// the kernel frees it when the last side detaches, even if this process dies.
class XcbShmSegment {
 public:
  // Throws temirio::Exception when the segment cannot be made or the server cannot attach it
  // (for instance a server on another machine, or in another IPC namespace).
  XcbShmSegment(xcb_connection_t* connection, std::size_t size);
  ~XcbShmSegment();
  XcbShmSegment(const XcbShmSegment&) = delete;
  XcbShmSegment& operator=(const XcbShmSegment&) = delete;

  xcb_shm_seg_t Id() const { return segment_; }
  std::size_t Size() const { return size_; }
  const std::uint8_t* Data() const { return data_; }
  std::uint8_t* Data() { return data_; }

 private:
  xcb_connection_t* connection_;
  std::size_t size_;
  std::uint8_t* data_ = nullptr;
  xcb_shm_seg_t segment_ = 0;
};

}  // namespace temirio
