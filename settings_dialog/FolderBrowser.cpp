/*
 * Shows a folder tree in a dialog and reports the path of the tree's current item. The constructor
 * joins model, tree and status line, so moving the current item, by the user or through
 * SelectFolder, refreshes the status line through SelectionChanged. SelectedFolder reads the tree
 * directly, so no second copy of the choice has to be kept in step.
 */
#include "FolderBrowser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace temirio {

TFolderBrowser::TFolderBrowser(const QString& title, const QStringList& volumes, QWidget* parent)
    : QDialog(parent), model_(volumes), tree_(new QTreeView(this)), status_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("フォルダーの参照"));
  auto* heading = new QLabel(title, this);
  heading->setWordWrap(true);
  heading->setTextFormat(Qt::PlainText);

  tree_->setModel(&model_);
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // setModel gives the tree a new selection model, so this connection has to come after it.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { SelectionChanged(current); });

  // Long paths are cut rather than widening the dialog.
  status_->setTextFormat(Qt::PlainText);
  status_->setMinimumWidth(1);
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(tree_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  resize(320, 400);

  const QModelIndex computer = model_.ComputerIndex();
  tree_->setCurrentIndex(computer);
  tree_->expand(computer);
}

bool TFolderBrowser::SelectFolder(const QString& path) {
  // The lookup also lists the levels above the folder, so the rows expanded below already exist.
  const QModelIndex folder = model_.IndexOfFolder(path);
  if (!folder.isValid()) return false;
  // The walk ends after the computer item, whose parent is the invalid index.
  for (QModelIndex above = folder.parent(); above.isValid(); above = above.parent()) tree_->expand(above);
  tree_->setCurrentIndex(folder);
  tree_->scrollTo(folder, QAbstractItemView::PositionAtCenter);
  return true;
}

QString TFolderBrowser::SelectedFolder() const {
  return TFolderTreeModel::PathOf(tree_->currentIndex());
}

QString TFolderBrowser::StatusText() const { return status_->text(); }

void TFolderBrowser::SelectionChanged(const QModelIndex& current) {
  // An invalid index gives an empty path, which blanks the line.
  status_->setText(TFolderTreeModel::PathOf(current));
}

}  // namespace temirio
