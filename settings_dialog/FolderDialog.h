#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace temirio {

// Lets the user pick a folder in a modal folder browser whose tree starts at the computer.
class TFolderDialog : public QObject {
  Q_OBJECT

 public:
  // owner: the window the browser belongs to; it also owns this object.
  explicit TFolderDialog(QWidget* owner);

  // Shows the browser and waits for it. True when the user confirmed an item: Folder then holds
  // that item's path, or stays as it was for an item without one (the computer). False when the
  // user cancelled. A Folder naming an existing folder is selected when the browser opens.
  bool Execute();

  QString Folder;
  // Shown above the folder tree.
  QString Title = QStringLiteral("フォルダー選択");

 private:
  QPointer<QWidget> owner_;
};

}  // namespace temirio
