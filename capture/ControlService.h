#pragma once

#include "ControlTarget.h"

namespace temirio {

class TCaptMain;

// The commands from outside the program, dispatched to the main window's own handlers: the
// hotkey handler, the pause of the tray click, the menu's 設定 and 終了. A failure is answered
// with the text of its box, and the box itself is shown after the answer, as the hotkey shows it.
class TControlService : public IControlTarget {
 public:
  explicit TControlService(TCaptMain& main);
  ~TControlService() override;
  TControlService(const TControlService&) = delete;
  TControlService& operator=(const TControlService&) = delete;

  TControlAnswer Capture(int kind) override;
  TControlAnswer SetPaused(bool paused) override;
  bool Paused() const override;
  TControlAnswer ShowSettings() override;
  TControlAnswer Quit() override;

 private:
  TControlAnswer Guarded(const std::function<void()>& handler);

  TCaptMain& main_;
};

}  // namespace temirio
