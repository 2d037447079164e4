// A GlobalShortcuts back end of the tests' own for the real xdg-desktop-portal, which finds it
// through a .portal file: it binds every shortcut at its preferred trigger and says so, and
// presses a shortcut when told. On the session bus:
//   org.freedesktop.impl.portal.desktop.temiriotest  /org/freedesktop/portal/desktop
//     org.freedesktop.impl.portal.GlobalShortcuts (CreateSession, BindShortcuts, ListShortcuts,
//     Activated) and, at each session's path, org.freedesktop.impl.portal.Session (Close);
//   /io/github/temirio/TestPortal  io.github.temirio.TestPortal
//     Press(s id): Activated for the shortcut of the latest session;
//     Log() -> s: one line per call, "create <id>=<trigger>...", "bind <id>=<trigger>...", "close".
#include "PortalShortcutList.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <cstdio>

using namespace temirio;

namespace {

// One state object in main is shared by reference among the portal adaptor, the session objects
// and the test control, and it carries everything they tell each other. The portal's calls fill it
// with log lines, the latest session's path and the last bound list, and the control reads the log
// and the path back for the test. Calls are delivered through the one event loop that main runs,
// so the state needs no lock.
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kImplInterface = QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");

// One log line: the step, then each shortcut after a space. Step "bind" with id "shot" and
// preferred trigger "CTRL+p" gives "bind shot=CTRL+p"; without a preferred trigger the entry is
// "shot=", and an empty list leaves the step alone.
QString Described(const QString& step, const TPortalShortcutList& shortcuts) {
  QStringList line{step};
  for (const TPortalShortcutEntry& shortcut : shortcuts) {
    line << shortcut.id + u'=' + shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
  }
  return line.join(u' ');
}

// The session path is empty before the first session and again once the latest one is closed. The
// bound list belongs to no session: closing or creating one leaves it as it is.
struct TState {
  QStringList log;
  QString session;
  TPortalShortcutList bound;
};

class TSession : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")

 public:
  TSession(TState& state, QString path) : state_(state), path_(std::move(path)) {}

 public slots:
  void Close() {
    state_.log << QStringLiteral("close");
    // Only the latest session is forgotten: when a second session was created before the first
    // closes, Press keeps signalling for the second.
    if (state_.session == path_) state_.session.clear();
    QDBusConnection::sessionBus().unregisterObject(path_);
    // Deferred, because this slot is still running on the object it deletes.
    deleteLater();
  }

 private:
  TState& state_;
  QString path_;
};

class TGlobalShortcutsAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.GlobalShortcuts")
  Q_PROPERTY(uint version READ version)

 public:
  TGlobalShortcutsAdaptor(QObject* parent, TState& state) : QDBusAbstractAdaptor(parent), state_(state) {}
  uint version() const { return 1; }

 public slots:
  // Qt D-Bus sends the return value as the first output, the response code where 0 means success,
  // and the non-const reference after it as the second.
  uint CreateSession(const QDBusObjectPath& /*handle*/, const QDBusObjectPath& session,
                     const QString& /*appId*/, const QVariantMap& options, QVariantMap& results) {
    state_.log << Described(QStringLiteral("create"),
                            PortalShortcutListOf(options.value(QStringLiteral("shortcuts"))));
    state_.session = session.path();
    // The session object has no parent; it lives until its Close is called.
    QDBusConnection::sessionBus().registerObject(session.path(), new TSession(state_, session.path()),
                                                 QDBusConnection::ExportAllSlots);
    results.clear();
    return 0;
  }

  uint BindShortcuts(const QDBusObjectPath& /*handle*/, const QDBusObjectPath& /*session*/,
                     const TPortalShortcutList& shortcuts, const QString& /*parentWindow*/,
                     const QVariantMap& /*options*/, QVariantMap& results) {
    state_.log << Described(QStringLiteral("bind"), shortcuts);
    // Each bind replaces the whole list, whichever session it names.
    state_.bound.clear();
    for (const TPortalShortcutEntry& shortcut : shortcuts) {
      state_.bound.push_back(
          {shortcut.id,
           {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
            {QStringLiteral("trigger_description"),
             shortcut.properties.value(QStringLiteral("preferred_trigger"))}}});
    }
    results = {{QStringLiteral("shortcuts"), QVariant::fromValue(state_.bound)}};
    return 0;
  }

  uint ListShortcuts(const QDBusObjectPath& /*handle*/, const QDBusObjectPath& /*session*/,
                     QVariantMap& results) {
    results = {{QStringLiteral("shortcuts"), QVariant::fromValue(state_.bound)}};
    return 0;
  }

 private:
  TState& state_;
};

class TTestControl : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "io.github.temirio.TestPortal")

 public:
  explicit TTestControl(TState& state) : state_(state) {}

 public slots:
  void Press(const QString& id) {
    QDBusMessage activated = QDBusMessage::createSignal(kPortalPath, kImplInterface, QStringLiteral("Activated"));
    // An object path on D-Bus cannot be empty, so "/" stands in when no session is open. The id is
    // sent as given, without a look at the bound list.
    activated << QVariant::fromValue(QDBusObjectPath(state_.session.isEmpty() ? QStringLiteral("/") : state_.session))
              << id << QVariant::fromValue(qulonglong{0}) << QVariantMap();
    QDBusConnection::sessionBus().send(activated);
  }
  QString Log() const { return state_.log.join(u'\n'); }

 private:
  TState& state_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  RegisterPortalShortcutList();
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Declared before the objects that hold references to it, so that it is destroyed after them.
  TState state;
  QObject portal;
  // Owned by the portal object, whose registration below exports it as a child adaptor.
  new TGlobalShortcutsAdaptor(&portal, state);
  TTestControl control(state);
  // The service name comes last: whoever sees it on the bus can call both objects at once. A name
  // that is already taken ends the program with 1.
  if (!bus.registerObject(kPortalPath, &portal) ||
      !bus.registerObject(QStringLiteral("/io/github/temirio/TestPortal"), &control,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.impl.portal.desktop.temiriotest"))) {
    std::fprintf(stderr, "global_shortcuts_backend: %s\n", bus.lastError().message().toUtf8().constData());
    return 1;
  }
  return QCoreApplication::exec();
}

#include "GlobalShortcutsBackend.moc"
