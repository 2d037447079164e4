#include "QtDesktop.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QProcess>
#include <QWidget>
#include <QWindow>

namespace temirio {

QPoint QtDesktop::CursorPos() { return QCursor::pos(); }

// Qt would show a menu without a window of ours under it as a window of its own, which a tiling
// compositor lays out beside the others.
void QtDesktop::Popup(QMenu& menu, const QPoint& at) {
  if (placesMenus_) menu.popup(at);
}

// The main window is never shown, so the program's window in front is its modal dialog, if any.
// A minimised window, and the windows it belongs to, are restored first: the window manager may
// have minimised them together. The activation asks the window manager (_NET_ACTIVE_WINDOW),
// which also raises a window that another one covers.
void QtDesktop::SetForegroundWindow(QWidget* window) {
  QWidget* target = QApplication::activeModalWidget();
  if (target == nullptr) target = window;
  if (target == nullptr || !target->isVisible()) return;
  for (QWidget* owner = target; owner != nullptr;
       owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr) {
    if (owner->isMinimized()) owner->showNormal();
  }
  target->raise();
  if (QWindow* handle = target->windowHandle()) handle->requestActivate();
}

void QtDesktop::OpenDocument(const QString& path, std::function<void(const QString& why)> failed) {
  auto* opener = new QProcess(&openers_);
  opener->setProgram(QStringLiteral("xdg-open"));
  opener->setArguments({path});
  opener->setStandardInputFile(QProcess::nullDevice());
  // What xdg-open and the viewer say goes where the program's own messages go.
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    failed(QStringLiteral("xdg-open が見つかりません"));
    opener->deleteLater();
  });
  // xdg-open may wait for the viewer it started; it ends early only when it found none.
  QObject::connect(opener, &QProcess::finished, opener,
                   [opener, failed](int exitCode, QProcess::ExitStatus status) {
                     opener->deleteLater();
                     if (status != QProcess::NormalExit || exitCode == 0) return;
                     // xdg-open's 3: "a required tool could not be found".
                     failed(exitCode == 3
                                ? QStringLiteral("ブラウザーが見つかりません")
                                : QStringLiteral("xdg-open が終了コード %1 で失敗しました").arg(exitCode));
                   });
  opener->start();
}

}  // namespace temirio
