/*
 * Gives each portal request a token unique within the process, works out the object path its
 * answer will come from, and probes whether the portal has an interface.
 */
#include "PortalRequests.h"

#include "PortalNames.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <atomic>

namespace temirio {

QString NextPortalToken() {
  static std::atomic<unsigned> count{0};
  return QStringLiteral("temirio%1").arg(++count);
}

// A connection named ":1.42" with token "temirio1" gives a path ending in
// "/request/1_42/temirio1".
QString PortalRequestPath(const QDBusConnection& bus, const QString& token) {
  QString sender = bus.baseService();
  if (sender.startsWith(u':')) sender.remove(0, 1);
  sender.replace(u'.', u'_');
  return kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

bool PortalOffers(const QDBusConnection& bus, const QString& interface, int timeoutMs) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << interface << QStringLiteral("version");
  // Any reply counts, whatever the version; an error or a timeout means not offered.
  return bus.call(get, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace temirio
