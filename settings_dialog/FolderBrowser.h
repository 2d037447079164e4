#pragma once

#include "FolderTreeModel.h"

#include <QDialog>

class QLabel;
class QTreeView;

namespace temirio {

// The modal folder browser: the title above a tree that starts at the computer, a status line
// with the path of the selected item, and OK and Cancel. It opens with the computer selected and
// the status line blank.
class TFolderBrowser : public QDialog {
  Q_OBJECT

 public:
  TFolderBrowser(const QString& title, const QStringList& volumes, QWidget* parent = nullptr);

  // Selects an existing folder and opens the tree down to it; false, and the selection left
  // alone, when no volume holds such a folder.
  bool SelectFolder(const QString& path);
  // The file-system path of the selected item; empty for the computer.
  QString SelectedFolder() const;
  QString StatusText() const;

 private:
  void SelectionChanged(const QModelIndex& current);

  TFolderTreeModel model_;
  QTreeView* tree_;
  QLabel* status_;
};

}  // namespace temirio
