#include "StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QString>

namespace temirio {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

}  // namespace

bool StatusNotifierHostRegistered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
  call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusReply<QDBusVariant> reply = bus.call(call);
  return reply.isValid() && reply.value().variant().toBool();
}

TStatusNotifierHostWatch::TStatusNotifierHostWatch(std::function<void()> registered)
    : registered_(std::move(registered)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // From any sender: a watcher that has just taken its name may announce its first host before
  // Qt has learnt who owns the name.
  bus.connect(QString(), kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
              this, SLOT(HostRegistered()));
  // A panel that is its own watcher registers its host with itself, and may do so before it
  // takes the watcher's name: then no signal is seen, and the name is the sign.
  watcher_ = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
    if (StatusNotifierHostRegistered()) HostRegistered();
  });
}

TStatusNotifierHostWatch::~TStatusNotifierHostWatch() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.disconnect(QString(), kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
                 this, SLOT(HostRegistered()));
}

void TStatusNotifierHostWatch::HostRegistered() {
  if (told_) return;
  told_ = true;
  if (registered_) registered_();
}

}  // namespace temirio
