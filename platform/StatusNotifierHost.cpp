/*
 * Asks the StatusNotifierWatcher on the session bus, with one blocking property read, whether a
 * host is registered.
 */
#include "StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QString>

namespace temirio {

bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  QDBusMessage call = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
  // Get takes the interface, then the property; the interface is spelled like the service.
  call << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusReply<QDBusVariant> reply = bus.call(call);
  // An error reply, as when no watcher runs, counts as no host.
  return reply.isValid() && reply.value().variant().toBool();
}

}  // namespace temirio
