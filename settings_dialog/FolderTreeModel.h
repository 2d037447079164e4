#pragma once

#include <QAbstractItemModel>
#include <QFileIconProvider>
#include <QStringList>
#include <memory>
#include <vector>

namespace temirio {

// The folder tree of the folder browser: one top item for the computer, below it the root folder
// of every mounted volume, below those their sub-folders, listed when first expanded. A volume
// mounted inside another one therefore appears twice: as a top item and at its place in the tree.
class TFolderTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // The file-system path of an item; empty for the computer.
  static constexpr int PathRole = Qt::UserRole + 1;

  // volumes: the volumes' root folders, in the order they are shown.
  explicit TFolderTreeModel(const QStringList& volumes, QObject* parent = nullptr);
  ~TFolderTreeModel() override;

  // The root folders of the mounted volumes: "/" first, then the others by path.
  static QStringList MountedVolumes();

  QModelIndex ComputerIndex() const;
  // The item of an existing folder, below the volume that holds it (the longest matching root),
  // listing the folders on the way; invalid when no volume holds it or it does not exist.
  QModelIndex IndexOfFolder(const QString& path);
  static QString PathOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  struct Node;

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const Node* node) const;
  void AddChild(Node* parent, const QString& path, const QString& label);

  std::unique_ptr<Node> root_;  // invisible; holds the computer
  QFileIconProvider icons_;
};

}  // namespace temirio
