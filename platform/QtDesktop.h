#pragma once

#include "Desktop.h"

namespace temirio {

class QtDesktop : public IDesktop {
 public:
  QPoint CursorPos() override;
  void Popup(QMenu& menu, const QPoint& at) override;
  void SetForegroundWindow(QWidget* window) override;
};

}  // namespace temirio
