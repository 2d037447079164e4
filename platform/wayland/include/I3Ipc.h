#pragma once

#include <QByteArray>
#include <cstdint>

namespace temirio {

// The i3 IPC framing that sway speaks on $SWAYSOCK: "i3-ipc", the payload's length and the
// message type as 32-bit words of the host's byte order, then the payload.
inline constexpr int kI3IpcHeaderSize = 14;
inline constexpr std::uint32_t kI3IpcRunCommand = 0;
inline constexpr std::uint32_t kI3IpcSubscribe = 2;
inline constexpr std::uint32_t kI3IpcGetTree = 4;
inline constexpr std::uint32_t kI3IpcGetConfig = 9;
// Events carry the high bit; the workspace event's "change" is "reload" after sway has read its
// configuration again.
inline constexpr std::uint32_t kI3IpcWorkspaceEvent = 0x80000000U;

QByteArray I3IpcMessage(std::uint32_t type, const QByteArray& payload);

struct TI3IpcHeader {
  std::uint32_t length = 0;
  std::uint32_t type = 0;
};
// Reads a reply's header (kI3IpcHeaderSize bytes); throws temirio::Exception on another magic.
TI3IpcHeader ParseI3IpcHeader(const QByteArray& header);

}  // namespace temirio
