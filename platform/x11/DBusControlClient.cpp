#include "DBusControlClient.h"

#include "DBusControlNames.h"
#include "DisplayName.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace temirio {

namespace {

// A capture with a printout waits for the printer: long, but not for ever.
constexpr int kCallTimeoutMs = 5 * 60 * 1000;

TControlCallOutcome NotDone(const QString& message) { return {false, message}; }

// A program holds the name from its start, and serves its object once it has started (a welcome
// box may be open meanwhile).
QString ErrorText(const QString& name, const QString& message) {
  if (name == u"org.freedesktop.DBus.Error.UnknownObject") {
    return QStringLiteral("Temirio は起動の途中です。起動し終えてからもう一度試してください");
  }
  return message;
}

QDBusMessage MethodCall(const QString& interface, const QString& method) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kControlBusName),
                                     QString::fromLatin1(kControlObjectPath), interface, method);
  // No bus activation: a command never starts a program.
  call.setAutoStartService(false);
  return call;
}

}  // namespace

TControlCallOutcome CallRunningProgram(const QString& method, const QVariantList& arguments,
                                       const QString& callerDisplay) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return NotDone(
        QStringLiteral("セッション バスに接続できないため、動いている Temirio に届きません"));
  }
  const QString name = QString::fromLatin1(kControlBusName);
  const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(name);
  if (!owned.isValid() || !owned.value()) {
    return NotDone(QStringLiteral("動いている Temirio がありません"));
  }

  if (!callerDisplay.isEmpty()) {
    QDBusMessage get =
        MethodCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kControlInterface) << QStringLiteral("Display");
    const QDBusReply<QDBusVariant> display = bus.call(get);
    if (!display.isValid()) return NotDone(ErrorText(display.error().name(), display.error().message()));
    const QString programDisplay = display.value().variant().toString();
    // A program without an X display of its own has no other screen to capture.
    if (!programDisplay.isEmpty() && !SameDisplay(programDisplay, callerDisplay)) {
      return NotDone(QStringLiteral("動いている Temirio はこのディスプレイ (%1) ではなく %2 "
                                    "のものです。コマンドは送りません")
                         .arg(callerDisplay, programDisplay));
    }
  }

  QDBusMessage call = MethodCall(QString::fromLatin1(kControlInterface), method);
  call.setArguments(arguments);
  const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (answer.type() == QDBusMessage::ReplyMessage) return {true, {}};
  // Ended between the two calls.
  if (answer.errorName() == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
      answer.errorName() == u"org.freedesktop.DBus.Error.NameHasNoOwner") {
    return NotDone(QStringLiteral("動いている Temirio がありません"));
  }
  return NotDone(ErrorText(answer.errorName(), answer.errorMessage()));
}

}  // namespace temirio
