#pragma once

#include <QPoint>

class QMenu;
class QWidget;

namespace temirio {

// What the tray click needs of the desktop besides the icon itself.
class IDesktop {
 public:
  virtual ~IDesktop() = default;
  virtual QPoint CursorPos() = 0;
  // Opens the menu with its top-left corner at a screen point and returns at once.
  virtual void Popup(QMenu& menu, const QPoint& at) = 0;
  // Brings the program's windows forward.
  virtual void SetForegroundWindow(QWidget* window) = 0;
};

}  // namespace temirio
