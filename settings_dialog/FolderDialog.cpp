#include "FolderDialog.h"

#include "FolderBrowser.h"

#include <QFileInfo>
#include <QWidget>

namespace temirio {

TFolderDialog::TFolderDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

bool TFolderDialog::Execute() {
  // The browser belongs to the owner's window; should that window go away during the modal loop,
  // it takes the browser with it, which the guarded pointer notices.
  QPointer<TFolderBrowser> browser =
      new TFolderBrowser(Title, TFolderTreeModel::MountedVolumes(), owner_ ? owner_->window() : nullptr);
  if (!Folder.isEmpty() && QFileInfo(Folder).isDir()) browser->SelectFolder(Folder);

  const bool confirmed = browser->exec() == QDialog::Accepted;
  if (!browser) return false;
  const QString chosen = browser->SelectedFolder();
  delete browser;
  if (!confirmed) return false;
  if (!chosen.isEmpty()) Folder = chosen;
  return true;
}

}  // namespace temirio
