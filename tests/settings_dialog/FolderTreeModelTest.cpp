/*
 * Checks the tree model behind the folder browser against a small real directory tree, without any
 * view. One test walks down from the computer item to volumes and their subfolders; the other
 * looks folders up by path and climbs back to the volume they were placed under. PathOf translates
 * items to paths in both.
 */
#include "FolderTreeModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

class FolderTreeModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* folder : {"b", "A", "c/deep", ".hidden/inner", "mount/x"})
      ASSERT_TRUE(QDir(dir_.path()).mkpath(QString::fromLatin1(folder)));
    QFile file(Path("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  QString Path(const QString& relative) const { return dir_.filePath(relative); }

  // The labels below an item, listing it first as the tree does on expanding.
  static QStringList Labels(TFolderTreeModel& model, const QModelIndex& parent) {
    // Rows are filled in on demand, so the count is taken only after fetching.
    if (model.canFetchMore(parent)) model.fetchMore(parent);
    QStringList labels;
    for (int row = 0; row < model.rowCount(parent); ++row) labels << model.index(row, 0, parent).data().toString();
    return labels;
  }

  QTemporaryDir dir_;
};

TEST_F(FolderTreeModelTest, ComputerHoldsTheVolumesAndFoldersListTheirVisibleSubfolders) {
  // The last two entries name the same folder, one with a trailing slash; the model is expected to
  // list it once.
  TFolderTreeModel model({dir_.path(), Path("mount"), Path("mount/")});
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex computer = model.ComputerIndex();
  EXPECT_EQ(computer.data().toString(), QStringLiteral("コンピューター"));
  EXPECT_TRUE(TFolderTreeModel::PathOf(computer).isEmpty());
  EXPECT_EQ(Labels(model, computer), (QStringList{dir_.path(), Path("mount")}));

  const QModelIndex volume = model.index(0, 0, computer);
  // The hidden folder and file.txt are left out, while "mount" appears here as an ordinary
  // subfolder as well as being a volume.
  EXPECT_EQ(Labels(model, volume), (QStringList{"A", "b", "c", "mount"}));
  EXPECT_EQ(TFolderTreeModel::PathOf(model.index(2, 0, volume)), Path("c"));
  // Neither folder has been listed yet, so hasChildren has to answer before any fetch.
  EXPECT_FALSE(model.hasChildren(model.index(0, 0, volume)));  // "A" is empty
  EXPECT_TRUE(model.hasChildren(model.index(2, 0, volume)));   // "c" holds "deep"
}

TEST_F(FolderTreeModelTest, FindsAFolderBelowTheVolumeThatHoldsIt) {
  TFolderTreeModel model({dir_.path(), Path("mount")});
  struct Case {
    QString asked, found, volume;
  };
  // "mount/x" lies below both volumes and must land under the deeper one. A hidden folder is found
  // although listing omits it, and "/" exists but lies above both volumes, so it gives no item.
  const Case cases[] = {
      {Path("c/deep"), Path("c/deep"), dir_.path()},
      {Path("c/../b/"), Path("b"), dir_.path()},
      {dir_.path(), dir_.path(), dir_.path()},
      {Path("mount/x"), Path("mount/x"), Path("mount")},
      {Path(".hidden/inner"), Path(".hidden/inner"), dir_.path()},
      {Path("missing"), {}, {}},
      {Path("file.txt"), {}, {}},
      {QStringLiteral("/"), {}, {}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked.toStdString());
    const QModelIndex found = model.IndexOfFolder(c.asked);
    EXPECT_EQ(TFolderTreeModel::PathOf(found), c.found);
    if (!found.isValid()) continue;
    // Climbs until the parent is the computer: from "c/deep" to "c", then to the volume.
    QModelIndex volume = found;
    while (volume.parent() != model.ComputerIndex()) volume = volume.parent();
    EXPECT_EQ(TFolderTreeModel::PathOf(volume), c.volume);
  }
}

}  // namespace
}  // namespace temirio
