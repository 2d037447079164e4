#include "DBusControlService.h"

#include "DBusControlNames.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>
#include <QVariantMap>

namespace temirio {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QString ErrorName(TControlResult result) {
  switch (result) {
    case TControlResult::Paused: return QString::fromLatin1(kControlPausedError);
    case TControlResult::NotPossibleHere: return QString::fromLatin1(kControlNotPossibleError);
    case TControlResult::BadArgument:
      return QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    case TControlResult::Done:
    case TControlResult::Failed: break;
  }
  return QString::fromLatin1(kControlFailedError);
}

}  // namespace

// The interface's methods take the call's message to answer it themselves: the answer goes out
// first, and what follows it (a box, the modal dialog, the end) runs from the event loop.
class TControlAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "io.github.temirio.Temirio")
  Q_PROPERTY(bool Paused READ Paused)
  Q_PROPERTY(QString Display READ Display)

 public:
  TControlAdaptor(QObject* object, IControlTarget& target, QString display)
      : QDBusAbstractAdaptor(object), target_(target), display_(std::move(display)) {
    target_.OnPausedChanged = [](bool paused) {
      QDBusMessage signal =
          QDBusMessage::createSignal(QString::fromLatin1(kControlObjectPath), kPropertiesInterface,
                                     QStringLiteral("PropertiesChanged"));
      signal << QString::fromLatin1(kControlInterface)
             << QVariantMap{{QStringLiteral("Paused"), paused}} << QStringList();
      QDBusConnection::sessionBus().send(signal);
    };
  }
  ~TControlAdaptor() override { target_.OnPausedChanged = nullptr; }

  bool Paused() const { return target_.Paused(); }
  QString Display() const { return display_; }

 public slots:
  void Capture(int kind, const QDBusMessage& message) { Answer(message, target_.Capture(kind)); }
  void SetPaused(bool paused, const QDBusMessage& message) {
    Answer(message, target_.SetPaused(paused));
  }
  void ShowSettings(const QDBusMessage& message) { Answer(message, target_.ShowSettings()); }
  // The program ends right after the answer: a round trip to the bus makes sure that the answer
  // has left by then (messages on one connection go out in order).
  void Quit(const QDBusMessage& message) { Answer(message, target_.Quit(), /*roundTrip=*/true); }

 private:
  void Answer(const QDBusMessage& message, const TControlAnswer& answer, bool roundTrip = false) {
    message.setDelayedReply(true);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A call that asks for no answer gets none. (dbus-send asks for one even without
    // --print-reply; it has left by then, and the bus drops the answer.)
    if (message.isReplyRequired()) {
      bus.send(answer.result == TControlResult::Done
                   ? message.createReply()
                   : message.createErrorReply(ErrorName(answer.result), answer.text));
    }
    if (roundTrip) bus.interface()->isServiceRegistered(QString::fromLatin1(kControlBusName));
    if (answer.then) QTimer::singleShot(0, parent(), answer.then);
  }

  IControlTarget& target_;
  QString display_;
};

TDBusControlService::TDBusControlService(IControlTarget& target, const QString& display)
    : object_(std::make_unique<QObject>()) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  new TControlAdaptor(object_.get(), target, display);
  const QString name = QString::fromLatin1(kControlBusName);
  if (!bus.registerObject(QString::fromLatin1(kControlObjectPath), object_.get())) return;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered =
      bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
    state_ = TState::Serving;
    return;
  }
  state_ = TState::NameTaken;
  bus.unregisterObject(QString::fromLatin1(kControlObjectPath));
  object_.reset();
  QDBusMessage get = QDBusMessage::createMethodCall(name, QString::fromLatin1(kControlObjectPath),
                                                    kPropertiesInterface, QStringLiteral("Get"));
  get << QString::fromLatin1(kControlInterface) << QStringLiteral("Display");
  const QDBusReply<QDBusVariant> owner = bus.call(get, QDBus::Block, 2000);
  if (owner.isValid()) ownerDisplay_ = owner.value().variant().toString();
}

TDBusControlService::~TDBusControlService() {
  if (state_ != TState::Serving) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(kControlObjectPath));
  bus.interface()->unregisterService(QString::fromLatin1(kControlBusName));
}

}  // namespace temirio

#include "DBusControlService.moc"
