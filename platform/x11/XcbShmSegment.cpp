#include "XcbShmSegment.h"

#include "Exception.h"
#include "XcbConnection.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace temirio {

namespace {

[[noreturn]] void CannotMake(int error) {
  throw Exception(QStringLiteral("共有メモリを確保できません: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

XcbShmSegment::XcbShmSegment(xcb_connection_t* connection, std::size_t size, bool passFd)
    : connection_(connection), size_(size) {
  if (passFd && AttachMemfd()) return;
  AttachSystemV();
}

XcbShmSegment::~XcbShmSegment() {
  if (!xcb_connection_has_error(connection_)) xcb_shm_detach(connection_, segment_);
  if (memfd_ >= 0) {
    ::munmap(data_, size_);
    ::close(memfd_);
  } else {
    shmdt(data_);
  }
}

// False, leaving nothing behind, where the server does not attach the memfd.
bool XcbShmSegment::AttachMemfd() {
  const int fd = ::memfd_create("temirio-grab", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* address = MAP_FAILED;
  // xcb closes the descriptor it sends; this side keeps its own to give the pages back.
  int sent = -1;
  if (::ftruncate(fd, static_cast<off_t>(size_)) == 0) {
    address = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (address != MAP_FAILED) sent = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (sent < 0) {
    if (address != MAP_FAILED) ::munmap(address, size_);
    ::close(fd);
    return false;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(connection_);
  XcbError error(xcb_request_check(connection_,
                                   xcb_shm_attach_fd_checked(connection_, segment, sent, 0)));
  if (error || xcb_connection_has_error(connection_)) {
    ::munmap(address, size_);
    ::close(fd);
    return false;
  }
  data_ = static_cast<std::uint8_t*>(address);
  segment_ = segment;
  memfd_ = fd;
  return true;
}

void XcbShmSegment::AttachSystemV() {
  const int id = shmget(IPC_PRIVATE, size_, IPC_CREAT | 0600);
  if (id < 0) CannotMake(errno);
  void* address = shmat(id, nullptr, 0);
  const int attachError = errno;
  // Linux lets the X server attach a segment already marked for removal; marking it now means
  // no path, not even a crash, can leave it behind.
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) CannotMake(attachError);
  data_ = static_cast<std::uint8_t*>(address);

  segment_ = xcb_generate_id(connection_);
  XcbError error(xcb_request_check(
      connection_, xcb_shm_attach_checked(connection_, segment_, static_cast<std::uint32_t>(id), 0)));
  if (error || xcb_connection_has_error(connection_)) {
    shmdt(data_);
    throw Exception(QStringLiteral("X サーバーが共有メモリを使えません"));
  }
}

bool XcbShmSegment::Release() {
  // The hole takes the pages out of the file and out of every mapping, the server's included.
  return memfd_ >= 0 && ::fallocate(memfd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0,
                                    static_cast<off_t>(size_)) == 0;
}

}  // namespace temirio
