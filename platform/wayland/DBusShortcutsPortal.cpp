/*
 * Binds global shortcuts through the desktop portal as a chain of asynchronous D-Bus calls. Bind
 * drops the old session and sends CreateSession; Response takes the session handle from the answer
 * and sends BindShortcuts, whose own answer goes through ReportTriggers to OnTriggers. Only one
 * request is awaited at a time, described by step_ and requestPath_. While session_ is empty,
 * activations and shortcut changes are ignored.
 */
#include "DBusShortcutsPortal.h"

#include "PortalNames.h"
#include "PortalRequests.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace temirio {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// Starting the portal may take a while on a busy machine; the program waits for it once.
constexpr int kOfferedAnswerMs = 10000;

QDBusMessage PortalCall(const QString& method) {
  return QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInterface, method);
}

// The session handle comes as a string from xdg-desktop-portal, as an object path elsewhere.
QString PathOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    return value.value<QDBusObjectPath>().path();
  }
  return value.toString();
}

}  // namespace

// Blocks the caller until the portal answers or the timeout passes; without a session bus it
// returns false at once.
bool GlobalShortcutsOffered() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && PortalOffers(bus, kInterface, kOfferedAnswerMs);
}

// Both signals are connected once for the object's lifetime, not per session, so their handlers
// compare the session handle themselves.
TDBusShortcutsPortal::TDBusShortcutsPortal() {
  RegisterPortalShortcutList();
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("Activated"), this,
              SLOT(Activated(QDBusMessage)));
  bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
              SLOT(ShortcutsChanged(QDBusMessage)));
}

TDBusShortcutsPortal::~TDBusShortcutsPortal() {
  StopAwaiting();
  CloseSession();
}

// Replaces the whole set and does not add to it; an empty list just ends the current session. The
// awaited answer is dropped first, so a late reply to the earlier request cannot start binding the
// new list.
void TDBusShortcutsPortal::Bind(const std::vector<TPortalShortcut>& shortcuts) {
  StopAwaiting();
  CloseSession();
  shortcuts_.clear();
  for (const TPortalShortcut& shortcut : shortcuts) {
    shortcuts_.push_back({shortcut.id,
                          {{QStringLiteral("description"), shortcut.description},
                           {QStringLiteral("preferred_trigger"), shortcut.preferredTrigger}}});
  }
  if (shortcuts_.isEmpty()) return;
  const QString token = AwaitResponse(TStep::Creating);
  QDBusMessage create = PortalCall(QStringLiteral("CreateSession"));
  // The same list goes out again in BindShortcuts once the session exists, which is why it is kept
  // in shortcuts_ between the two steps.
  create << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), token},
                        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts_)}};
  QDBusConnection::sessionBus().asyncCall(create);
}

// The request's path is known before the call (the handle token), so its Response cannot come
// before we listen.
QString TDBusShortcutsPortal::AwaitResponse(TStep step) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString token = NextPortalToken();
  requestPath_ = PortalRequestPath(bus, token);
  step_ = step;
  bus.connect(kPortalService, requestPath_, kPortalRequestInterface, QStringLiteral("Response"), this,
              SLOT(Response(QDBusMessage)));
  return token;
}

// The disconnect must name the same path that AwaitResponse connected, so requestPath_ may change
// only after this has run. With step_ at None nothing is connected and there is nothing to undo.
void TDBusShortcutsPortal::StopAwaiting() {
  if (step_ == TStep::None) return;
  QDBusConnection::sessionBus().disconnect(kPortalService, requestPath_, kPortalRequestInterface,
                                           QStringLiteral("Response"), this,
                                           SLOT(Response(QDBusMessage)));
  step_ = TStep::None;
}

// Close is sent without waiting for a reply. Clearing session_ makes the handlers ignore signals
// of the closed session that are still on their way.
void TDBusShortcutsPortal::CloseSession() {
  if (session_.isEmpty()) return;
  QDBusConnection::sessionBus().send(
      QDBusMessage::createMethodCall(kPortalService, session_, kSessionInterface, QStringLiteral("Close")));
  session_.clear();
}

// Needs the handle in session_, so it runs only from Response after a session was created.
void TDBusShortcutsPortal::BindShortcuts() {
  const QString token = AwaitResponse(TStep::Binding);
  QDBusMessage bind = PortalCall(QStringLiteral("BindShortcuts"));
  bind << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts_)
       << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
  QDBusConnection::sessionBus().asyncCall(bind);
}

// A refused request (the user said no, the desktop failed) leaves the keys unbound: no trigger
// is reported and presses never come.
void TDBusShortcutsPortal::Response(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  if (message.path() != requestPath_ || arguments.size() < 2) return;
  // Kept in a local because StopAwaiting resets step_. Stopping comes before the next step, since
  // BindShortcuts overwrites requestPath_ and step_ with those of its own request.
  const TStep step = step_;
  StopAwaiting();
  // The first argument is the portal's response code, where 0 means success; the second holds the
  // results.
  if (arguments.at(0).toUInt() != 0) return;
  const auto results = qdbus_cast<QVariantMap>(arguments.at(1));
  if (step == TStep::Creating) {
    session_ = PathOf(results.value(QStringLiteral("session_handle")));
    if (!session_.isEmpty()) BindShortcuts();
  } else if (step == TStep::Binding) {
    ReportTriggers(results.value(QStringLiteral("shortcuts")));
  }
}

void TDBusShortcutsPortal::Activated(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  // The signal carries the session handle first and the shortcut's id second; a signal for another
  // session is dropped.
  if (arguments.size() < 2 || session_.isEmpty() || PathOf(arguments.at(0)) != session_) return;
  if (OnActivated) OnActivated(arguments.at(1).toString());
}

void TDBusShortcutsPortal::ShortcutsChanged(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  if (arguments.size() < 2 || session_.isEmpty() || PathOf(arguments.at(0)) != session_) return;
  ReportTriggers(arguments.at(1));
}

void TDBusShortcutsPortal::ReportTriggers(const QVariant& shortcuts) {
  std::map<QString, QString> triggers;
  for (const TPortalShortcutEntry& entry : PortalShortcutListOf(shortcuts)) {
    // A shortcut that comes without a trigger description still gets an entry, with an empty text.
    triggers[entry.id] = entry.properties.value(QStringLiteral("trigger_description")).toString();
  }
  if (OnTriggers) OnTriggers(triggers);
}

}  // namespace temirio
