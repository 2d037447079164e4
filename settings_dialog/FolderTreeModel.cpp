/*
 * Serves the folders on disk as a lazily filled tree of nodes. The constructor builds the computer
 * and volume nodes; deeper levels are read by fetchMore, called by the view or by IndexOfFolder on
 * its way down. Each valid index carries a pointer to its node, and NodeOf and IndexOf translate
 * between the two, with the invalid index standing for the root. Nodes are only appended, never
 * removed or moved, which keeps those pointers and the stored row numbers valid.
 */
#include "FolderTreeModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <optional>

namespace temirio {

namespace {

// Shared by hasChildren and fetchMore, so that the expander and the listing agree on what counts
// as a sub-folder.
constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot;

// Avoids a double slash below the root: "/" and "home" give "/home", "/home" and "user" give
// "/home/user".
QString ChildPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

struct TFolderTreeModel::Node {
  enum class Kind { Root, Computer, Volume, Folder };

  Kind kind = Kind::Root;
  Node* parent = nullptr;
  int row = 0;
  QString path;
  QString label;
  std::vector<std::unique_ptr<Node>> children;
  // Set once and not cleared, so a level is read from disk a single time.
  bool listed = false;
  // Whether the folder has sub-folders, asked once so that the tree draws an expander only
  // where expanding shows something.
  mutable std::optional<bool> hasSubfolders;
};

TFolderTreeModel::TFolderTreeModel(const QStringList& volumes, QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {
  // The root and the computer have no path; marking them listed keeps fetchMore and hasChildren
  // from searching the disk for them.
  root_->listed = true;
  AddChild(root_.get(), QString(), QStringLiteral("コンピューター"));
  Node* computer = root_->children.front().get();
  computer->kind = Node::Kind::Computer;
  computer->listed = true;
  for (const QString& volume : volumes) {
    // Cleaning drops a trailing slash, so "/mnt/usb/" and "/mnt/usb" count as one volume and the
    // first is kept.
    const QString root = QDir::cleanPath(volume);
    const bool known = std::any_of(computer->children.begin(), computer->children.end(),
                                   [&](const auto& child) { return child->path == root; });
    if (known) continue;
    AddChild(computer, root, root);
    computer->children.back()->kind = Node::Kind::Volume;
  }
}

// Defined here because destroying root_ needs the complete Node type.
TFolderTreeModel::~TFolderTreeModel() = default;

QStringList TFolderTreeModel::MountedVolumes() {
  QStringList others;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QString root = QDir::cleanPath(volume.rootPath());
    // Containers bind-mount single files (resolv.conf and the like); only folders can be chosen.
    if (root == QLatin1String("/") || others.contains(root) || !QFileInfo(root).isDir()) continue;
    others << root;
  }
  others.sort();
  return QStringList{QStringLiteral("/")} + others;
}

QModelIndex TFolderTreeModel::ComputerIndex() const { return index(0, 0); }

QModelIndex TFolderTreeModel::IndexOfFolder(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isDir()) return {};
  // A relative path is resolved against the current directory. Symbolic links are not followed, so
  // the target keeps the names the tree shows.
  const QString target = QDir::cleanPath(info.absoluteFilePath());

  Node* volume = nullptr;
  for (const auto& candidate : root_->children.front()->children) {
    const QString& root = candidate->path;
    // The empty name adds the closing slash: "/mnt/usb" is compared as "/mnt/usb/" and does not
    // claim "/mnt/usb2".
    const bool holds = target == root || target.startsWith(ChildPath(root, QString()));
    if (holds && (volume == nullptr || root.size() > volume->path.size())) volume = candidate.get();
  }
  if (volume == nullptr) return {};

  Node* node = volume;
  // With volumes "/" and "/mnt/usb", the target "/mnt/usb/a/b" belongs to the longer root and
  // leaves the names "a" and "b". A target equal to the root leaves none, and the volume itself is
  // returned.
  const QStringList names = target.mid(volume->path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& name : names) {
    // Listing comes before the search; otherwise a folder added by name below would be added again
    // by a later listing.
    fetchMore(IndexOf(node));
    const QString childPath = ChildPath(node->path, name);
    auto found = std::find_if(node->children.begin(), node->children.end(),
                              [&](const auto& child) { return child->path == childPath; });
    if (found == node->children.end()) {
      // Hidden folders are not listed, but one that is asked for by name is shown.
      const int row = static_cast<int>(node->children.size());
      beginInsertRows(IndexOf(node), row, row);
      AddChild(node, childPath, name);
      endInsertRows();
      // Adding may have reallocated the vector, so the old iterator cannot be used.
      found = node->children.end() - 1;
    }
    node = found->get();
  }
  return IndexOf(node);
}

QString TFolderTreeModel::PathOf(const QModelIndex& index) {
  return index.data(PathRole).toString();
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // The computer's parent is the root, which IndexOf turns into the invalid index.
  return IndexOf(NodeOf(child)->parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = NodeOf(index);
  switch (role) {
    case Qt::DisplayRole: return node->label;
    case Qt::ToolTipRole:
    case PathRole: return node->path;
    case Qt::DecorationRole:
      switch (node->kind) {
        case Node::Kind::Computer: return icons_.icon(QFileIconProvider::Computer);
        case Node::Kind::Volume: return icons_.icon(QFileIconProvider::Drive);
        default: return icons_.icon(QFileIconProvider::Folder);
      }
    default: return {};
  }
}

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  if (node->listed) return !node->children.empty();
  // Stops at the first match instead of reading the whole folder.
  if (!node->hasSubfolders) node->hasSubfolders = QDirIterator(node->path, kFolders).hasNext();
  return *node->hasSubfolders;
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const {
  return !NodeOf(parent)->listed;
}

void TFolderTreeModel::fetchMore(const QModelIndex& parent) {
  Node* node = NodeOf(parent);
  if (node->listed) return;
  // Set before any rows are announced, so a view that asks again during the insertion does not
  // list the folder twice. Empty folders are marked too.
  node->listed = true;
  const QFileInfoList folders = QDir(node->path).entryInfoList(
      kFolders, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  if (folders.isEmpty()) return;
  // The last row is inclusive: three folders are rows 0 to 2. None would give the range 0 to -1,
  // hence the return above.
  beginInsertRows(parent, 0, static_cast<int>(folders.size()) - 1);
  for (const QFileInfo& folder : folders) AddChild(node, ChildPath(node->path, folder.fileName()), folder.fileName());
  endInsertRows();
}

TFolderTreeModel::Node* TFolderTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex TFolderTreeModel::IndexOf(const Node* node) const {
  if (node == root_.get()) return {};
  return createIndex(node->row, 0, const_cast<Node*>(node));
}

// Sends no model signals: once a view may be attached, the caller must wrap this in
// beginInsertRows and endInsertRows.
void TFolderTreeModel::AddChild(Node* parent, const QString& path, const QString& label) {
  auto child = std::make_unique<Node>();
  child->kind = Node::Kind::Folder;
  child->parent = parent;
  child->row = static_cast<int>(parent->children.size());
  child->path = path;
  child->label = label;
  parent->children.push_back(std::move(child));
}

}  // namespace temirio
