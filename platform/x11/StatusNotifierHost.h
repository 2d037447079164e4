#pragma once

#include <QObject>
#include <functional>

class QDBusServiceWatcher;

namespace temirio {

// Whether a StatusNotifier host (a notification area spoken to over D-Bus) is registered on the
// session bus. False without a session bus.
bool StatusNotifierHostRegistered();

// Calls `registered` once, from the event loop, when a StatusNotifier host registers on the
// session bus: a watcher that comes up with a host already, or the StatusNotifierHostRegistered
// signal of the watcher there is. Watches nothing without a session bus.
class TStatusNotifierHostWatch : public QObject {
  Q_OBJECT

 public:
  explicit TStatusNotifierHostWatch(std::function<void()> registered);
  ~TStatusNotifierHostWatch() override;

 private slots:
  void HostRegistered();

 private:
  std::function<void()> registered_;
  bool told_ = false;
  QDBusServiceWatcher* watcher_ = nullptr;
};

}  // namespace temirio
