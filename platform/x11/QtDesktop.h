#pragma once

#include "Desktop.h"

#include <QObject>

namespace temirio {

class QtDesktop : public IDesktop {
 public:
  // `placesMenus` false: the desktop puts every window where it likes and tells no program where
  // the pointer is on the screen (Wayland), so a menu of ours has no place to open at and Popup
  // opens nothing; the notification area draws the tray menu itself there.
  explicit QtDesktop(bool placesMenus = true) : placesMenus_(placesMenus) {}

  QPoint CursorPos() override;
  void Popup(QMenu& menu, const QPoint& at) override;
  void SetForegroundWindow(QWidget* window) override;
  // Through xdg-open, whose exit status tells whether a viewer was found.
  void OpenDocument(const QString& path, std::function<void(const QString& why)> failed) override;

 private:
  bool placesMenus_;
  // Owns the xdg-open processes still running.
  QObject openers_;
};

}  // namespace temirio
