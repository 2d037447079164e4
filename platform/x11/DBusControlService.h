#pragma once

#include "ControlTarget.h"

#include <QObject>
#include <QString>
#include <memory>

namespace temirio {

// Puts the running program's commands on the session bus: the name, object and interface of
// DBusControlNames.h, its methods answered by an IControlTarget, and a read-only Display
// property with the program's $DISPLAY, by which the command line refuses to reach a program on
// another display. The name is taken without queueing: it stays with the program that took it
// first until that one ends.
class TDBusControlService {
 public:
  enum class TState {
    Serving,
    // No session bus to be reached: nothing outside can send a command.
    NoBus,
    // Another program (on another display) holds the name and receives the commands.
    NameTaken,
  };

  TDBusControlService(IControlTarget& target, const QString& display);
  ~TDBusControlService();
  TDBusControlService(const TDBusControlService&) = delete;
  TDBusControlService& operator=(const TDBusControlService&) = delete;

  TState State() const { return state_; }
  // NameTaken: the display of the program that holds the name, empty when it does not say.
  const QString& OwnerDisplay() const { return ownerDisplay_; }

 private:
  std::unique_ptr<QObject> object_;
  TState state_ = TState::NoBus;
  QString ownerDisplay_;
};

}  // namespace temirio
