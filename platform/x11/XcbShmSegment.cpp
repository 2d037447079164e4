#include "XcbShmSegment.h"

#include "Exception.h"
#include "XcbConnection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>

namespace temirio {

XcbShmSegment::XcbShmSegment(xcb_connection_t* connection, std::size_t size)
    : connection_(connection), size_(size) {
  const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0) {
    throw Exception(QStringLiteral("共有メモリを確保できません: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
  }
  void* address = shmat(id, nullptr, 0);
  const int attachError = errno;
  // Linux lets the X server attach a segment already marked for removal; marking it now means
  // no path, not even a crash, can leave it behind.
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) {
    throw Exception(QStringLiteral("共有メモリを確保できません: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(attachError))));
  }
  data_ = static_cast<std::uint8_t*>(address);

  segment_ = xcb_generate_id(connection_);
  XcbError error(xcb_request_check(
      connection_, xcb_shm_attach_checked(connection_, segment_, static_cast<std::uint32_t>(id), 0)));
  if (error || xcb_connection_has_error(connection_)) {
    shmdt(data_);
    throw Exception(QStringLiteral("X サーバーが共有メモリを使えません"));
  }
}

XcbShmSegment::~XcbShmSegment() {
  if (!xcb_connection_has_error(connection_)) xcb_shm_detach(connection_, segment_);
  shmdt(data_);
}

}  // namespace temirio
