#pragma once

#include "GlobalShortcuts.h"
#include "PortalShortcutList.h"

#include <QDBusMessage>
#include <QObject>

namespace temirio {

// Whether the desktop's portal (org.freedesktop.portal.Desktop on the session bus, started by
// the bus where it is not running yet) offers GlobalShortcuts.
bool GlobalShortcutsOffered();

// The GlobalShortcuts portal over the session bus: CreateSession and BindShortcuts, each answered
// by its request's Response signal, both given the shortcuts (KDE Plasma 5.27 binds only those of
// CreateSession's options, later versions those of BindShortcuts). The session's Activated and
// ShortcutsChanged signals are handed on; a session is closed when the next is made, and ends
// with the program's connection.
class TDBusShortcutsPortal : public QObject, public IShortcutsPortal {
  Q_OBJECT

 public:
  TDBusShortcutsPortal();
  ~TDBusShortcutsPortal() override;

  void Bind(const std::vector<TPortalShortcut>& shortcuts) override;

 private slots:
  void Response(const QDBusMessage& message);
  void Activated(const QDBusMessage& message);
  void ShortcutsChanged(const QDBusMessage& message);

 private:
  enum class TStep { None, Creating, Binding };

  QString AwaitResponse(TStep step);
  void StopAwaiting();
  void CloseSession();
  void BindShortcuts();
  void ReportTriggers(const QVariant& shortcuts);

  TPortalShortcutList shortcuts_;
  QString session_;
  QString requestPath_;
  TStep step_ = TStep::None;
};

}  // namespace temirio
