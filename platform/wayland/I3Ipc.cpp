#include "I3Ipc.h"

#include "Exception.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace temirio {

namespace {
constexpr char kMagic[] = "i3-ipc";
constexpr int kMagicSize = 6;
}  // namespace

QByteArray I3IpcMessage(std::uint32_t type, const QByteArray& payload) {
  QByteArray message(kMagic, kMagicSize);
  const auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  message.append(payload);
  return message;
}

TI3IpcHeader ParseI3IpcHeader(const QByteArray& header) {
  if (header.size() < kI3IpcHeaderSize || std::memcmp(header.constData(), kMagic, kMagicSize) != 0) {
    throw Exception(QStringLiteral("sway の応答を読めません (i3-ipc ではありません)"));
  }
  // Read from a copy of the header's own size: GCC's bounds check under the sanitizers does not
  // see that the size test above rules out an empty array's one-byte storage.
  std::array<char, kI3IpcHeaderSize> bytes;
  std::copy_n(header.cbegin(), kI3IpcHeaderSize, bytes.begin());
  TI3IpcHeader parsed;
  std::memcpy(&parsed.length, bytes.data() + kMagicSize, 4);
  std::memcpy(&parsed.type, bytes.data() + kMagicSize + 4, 4);
  return parsed;
}

}  // namespace temirio
