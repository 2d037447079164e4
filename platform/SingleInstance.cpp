#include "SingleInstance.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace temirio {

QString InstanceMarkerName(const QString& className, unsigned userId, const QString& display) {
  QString screenless = display;
  screenless.remove(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
  return QStringLiteral("%1-%2-%3").arg(className).arg(userId).arg(screenless);
}

TSingleInstance::TSingleInstance(const QString& className) {
  const QByteArray name =
      InstanceMarkerName(className, ::getuid(), qEnvironmentVariable("DISPLAY")).toUtf8();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A leading zero byte puts the name in the abstract namespace.
  const std::size_t length = std::min<std::size_t>(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.constData(), length);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;  // no way to tell: better two instances than none
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    first_ = errno != EADDRINUSE;
    ::close(fd_);
    fd_ = -1;
  }
}

TSingleInstance::~TSingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace temirio
