#include "QtDesktop.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace temirio {

QPoint QtDesktop::CursorPos() { return QCursor::pos(); }

void QtDesktop::Popup(QMenu& menu, const QPoint& at) { menu.popup(at); }

// The main window is never shown, so the program's window in front is its modal dialog, if any.
void QtDesktop::SetForegroundWindow(QWidget* window) {
  QWidget* target = QApplication::activeModalWidget();
  if (target == nullptr) target = window;
  if (target == nullptr || !target->isVisible()) return;
  target->raise();
  target->activateWindow();
}

}  // namespace temirio
