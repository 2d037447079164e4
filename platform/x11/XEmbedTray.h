#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace temirio {

// Whether an XEmbed notification area holds the tray selection (_NET_SYSTEM_TRAY_Sn) of the
// display's default screen. False without an X connection.
bool XEmbedTrayPresent();

// Calls `appeared` once, from Qt's event reading, when an XEmbed notification area takes the
// tray selection: it announces itself with a MANAGER message on the root window, which Qt asks
// the server to send it.
class TXEmbedTrayWatch : public QAbstractNativeEventFilter {
 public:
  explicit TXEmbedTrayWatch(std::function<void()> appeared);
  ~TXEmbedTrayWatch() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::function<void()> appeared_;
  std::uint32_t managerAtom_ = 0;
  std::uint32_t trayAtom_ = 0;
  bool told_ = false;
};

}  // namespace temirio
