#pragma once

#include "Desktop.h"

#include <QObject>

namespace temirio {

class QtDesktop : public IDesktop {
 public:
  QPoint CursorPos() override;
  void Popup(QMenu& menu, const QPoint& at) override;
  void SetForegroundWindow(QWidget* window) override;
  // Through xdg-open, whose exit status tells whether a viewer was found.
  void OpenDocument(const QString& path, std::function<void(const QString& why)> failed) override;

 private:
  // Owns the xdg-open processes still running.
  QObject openers_;
};

}  // namespace temirio
