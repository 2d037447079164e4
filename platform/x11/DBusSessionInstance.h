#pragma once

namespace temirio {

// Marks the running instance of a session whose screen is no X display (a Wayland session): the
// owner of the control service's bus name (DBusControlNames.h). The session bus is the session's
// own, and it lets go of the name when the owner's connection closes, so a killed program never
// blocks the next start. The control service, made later, serves under the name taken here.
class TDBusSessionInstance {
 public:
  enum class TState {
    First,
    // Another program holds the name: the instance of this session.
    Second,
    // No session bus to be reached: nothing tells a second start from the first.
    NoBus,
  };

  // Needs the application object: Qt connects to the bus through it.
  TDBusSessionInstance();
  ~TDBusSessionInstance();
  TDBusSessionInstance(const TDBusSessionInstance&) = delete;
  TDBusSessionInstance& operator=(const TDBusSessionInstance&) = delete;

  TState State() const { return state_; }

 private:
  TState state_ = TState::NoBus;
};

}  // namespace temirio
