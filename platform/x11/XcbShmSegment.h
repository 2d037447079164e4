#pragma once

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>

namespace temirio {

// Shared memory that both this process and the X server have attached, for MIT-SHM image
// transfers.
//
// Where the server takes file descriptors (MIT-SHM 1.2), the memory is a memfd passed to it:
// `Release` gives its pages back while both sides keep it attached, and the server's writes of
// the next grab bring fresh pages, so a rest costs no new segment, no attach and no round trip.
// Elsewhere it is a System V segment, marked for removal as soon as it is attached here, so that
// the kernel frees it when the last side detaches, even if this process dies; its pages go only
// with it.
class XcbShmSegment {
 public:
  // Throws temirio::Exception when the memory cannot be made or the server cannot attach it
  // (for instance a server on another machine, or in another IPC namespace). `passFd` asks for
  // the memfd; where the server refuses it, the System V segment is tried.
  XcbShmSegment(xcb_connection_t* connection, std::size_t size, bool passFd);
  ~XcbShmSegment();
  XcbShmSegment(const XcbShmSegment&) = delete;
  XcbShmSegment& operator=(const XcbShmSegment&) = delete;

  xcb_shm_seg_t Id() const { return segment_; }
  std::size_t Size() const { return size_; }
  const std::uint8_t* Data() const { return data_; }
  std::uint8_t* Data() { return data_; }

  // Gives the pages back and keeps the segment attached, its bytes zero; false for a System V
  // segment, which must be detached for that.
  bool Release();

 private:
  bool AttachMemfd();
  void AttachSystemV();

  xcb_connection_t* connection_;
  std::size_t size_;
  std::uint8_t* data_ = nullptr;
  xcb_shm_seg_t segment_ = 0;
  int memfd_ = -1;  // -1 for a System V segment
};

}  // namespace temirio
