#include "DBusSessionInstance.h"

#include "DBusControlNames.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace temirio {

// The bus decides between two programs starting at once: the name goes to one of them, without
// queueing the other.
TDBusSessionInstance::TDBusSessionInstance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered =
      bus.interface()->registerService(QString::fromLatin1(kControlBusName),
                                       QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  if (!registered.isValid()) return;
  state_ = registered.value() == QDBusConnectionInterface::ServiceRegistered ? TState::First
                                                                             : TState::Second;
}

TDBusSessionInstance::~TDBusSessionInstance() {
  if (state_ != TState::First) return;
  QDBusConnection::sessionBus().interface()->unregisterService(QString::fromLatin1(kControlBusName));
}

}  // namespace temirio
