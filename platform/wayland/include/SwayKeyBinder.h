#pragma once

#include "SwayBindings.h"
#include "WaylandKeyGrabber.h"

#include <memory>
#include <vector>

namespace temirio {

class SwayEvents;

// Hotkeys on sway: each combination becomes a key binding of sway's (bindsym over its IPC socket)
// that calls the running program's Capture(<the hotkey's index>) on the session bus with
// dbus-send. A combination that sway's configuration already binds is refused as held by another
// program: bindsym would silently replace that binding. What the configuration's included files
// or another program bound at run time cannot be seen, and is replaced. sway drops them when it
// reads its configuration again: they are made again then. Bindings still held at the end are
// removed.
class SwayKeyBinder : public WaylandKeyGrabber {
 public:
  explicit SwayKeyBinder(QString swaySocket);
  ~SwayKeyBinder() override;
  SwayKeyBinder(const SwayKeyBinder&) = delete;
  SwayKeyBinder& operator=(const SwayKeyBinder&) = delete;

  TGrabResult Grab(const TKeyCombination& combination, const TKeyAction& action) override;
  QString NotPossibleReason() const override;
  bool Ungrab(const TKeyCombination& combination) override;

 private:
  struct TBinding {
    TKeyCombination combination;
    std::vector<TSwayCombination> keys;
    std::vector<QString> commands;  // the bindsyms, one for each key
  };

  TGrabResult Refused(QString reason);
  void RunCommand(const QString& command) const;
  void Unbind(const TBinding& binding) const noexcept;
  void WatchReloads();
  void BindAgain() const;

  QString socket_;
  QString reason_;
  std::vector<TBinding> bound_;
  std::unique_ptr<SwayEvents> reloads_;
};

}  // namespace temirio
