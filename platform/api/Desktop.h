#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace temirio {

// What the tray click needs of the desktop besides the icon itself.
class IDesktop {
 public:
  virtual ~IDesktop() = default;
  virtual QPoint CursorPos() = 0;
  // Opens the menu with its top-left corner at a screen point and returns at once; opens nothing
  // where the desktop lets no program place a menu (Wayland, whose notification area draws the
  // tray menu itself).
  virtual void Popup(QMenu& menu, const QPoint& at) = 0;
  // Brings the program's windows forward.
  virtual void SetForegroundWindow(QWidget* window) = 0;
  // Opens a file in the desktop's viewer for its kind and returns at once. When no viewer could
  // be started, `failed` is called later, from the event loop, with why.
  virtual void OpenDocument(const QString& path, std::function<void(const QString& why)> failed) = 0;
};

}  // namespace temirio
