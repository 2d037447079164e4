/*
 * Drives the modal folder dialog the way a user would and checks what it hands back. Each test
 * sets Folder, then calls ExecuteWith, which queues a callback before Execute blocks; the callback
 * runs inside the modal loop, reaches the browser's widgets through findChild, and presses a
 * button to let Execute return. The test then compares the returned bool and the Folder left
 * behind. A temporary directory, built anew for each test, supplies the real paths.
 */
#include "FolderBrowser.h"
#include "FolderDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace temirio {
namespace {

// Runs Execute while `user` acts inside the browser's modal loop.
bool ExecuteWith(TFolderDialog& dialog, const std::function<void(TFolderBrowser&)>& user) {
  // A zero timer fires only once an event loop runs, here the modal one inside Execute, so it must
  // be queued before that call blocks. The captures are references into this frame and hold only
  // until Execute returns.
  QTimer::singleShot(0, [&] {
    auto* browser = qobject_cast<TFolderBrowser*>(QApplication::activeModalWidget());
    if (browser == nullptr) {
      ADD_FAILURE() << "no folder browser is open";
      // Closing whatever other modal window is up ends its loop, so the test fails rather than
      // hangs.
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    user(*browser);
    // A failed ASSERT in the callback returns before any button is pressed. Rejecting the browser
    // then is what lets Execute return.
    if (browser->isVisible()) {
      ADD_FAILURE() << "the browser is still open";
      browser->reject();
    }
  });
  return dialog.Execute();
}

void Press(TFolderBrowser& browser, QDialogButtonBox::StandardButton which) {
  browser.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Clicks the item at `rows` (row numbers from the top of the tree) as the user would.
void ClickItem(TFolderBrowser& browser, std::initializer_list<int> rows) {
  auto* tree = browser.findChild<QTreeView*>();
  QModelIndex item;
  // Each pass goes one level down, with the previous item as parent: {0, 0} takes the first top
  // item, then its first child.
  for (int row : rows) item = tree->model()->index(row, 0, item);
  ASSERT_TRUE(item.isValid());
  // Scrolling also expands collapsed parents. Without it visualRect could be empty or out of view
  // and the click would miss; the rectangle is in viewport coordinates, hence the click on the
  // viewport.
  tree->scrollTo(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
}

QString CurrentLabel(TFolderBrowser& browser) {
  return browser.findChild<QTreeView*>()->currentIndex().data().toString();
}

class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("sub/inner")));
    // Opening for writing creates an empty file: a path that exists but is not a folder.
    QFile file(dir_.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  QTemporaryDir dir_;
  QWidget owner_;
  // Declared after owner_ because it takes its address, and so destroyed before it.
  TFolderDialog dialog_{&owner_};
};

TEST_F(FolderDialogTest, OpensOnTheComputerUnlessFolderIsAnExistingFolderAndCancelKeepsFolder) {
  // One case each for no path, a missing path and a path that exists but is a file.
  for (const QString& folder : {QString(), QStringLiteral("/no/such/folder"), dir_.filePath("file.txt")}) {
    SCOPED_TRACE(folder.toStdString());
    dialog_.Folder = folder;
    const bool confirmed = ExecuteWith(dialog_, [&](TFolderBrowser& browser) {
      EXPECT_EQ(CurrentLabel(browser), QStringLiteral("コンピューター"));
      EXPECT_TRUE(browser.SelectedFolder().isEmpty());
      EXPECT_TRUE(browser.StatusText().isEmpty());
      // The title heads the tree; the caption is the browser's own.
      EXPECT_NE(browser.windowTitle(), dialog_.Title);
      const auto labels = browser.findChildren<QLabel*>();
      EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                              [&](const QLabel* label) { return label->text() == dialog_.Title; }));
      Press(browser, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(confirmed);
    // Cancel leaves even an unusable path exactly as the caller set it.
    EXPECT_EQ(dialog_.Folder, folder);
  }
}

TEST_F(FolderDialogTest, ConfirmingAFolderGivesItsPath) {
  const QString folder = dir_.filePath(QStringLiteral("sub/inner"));
  EXPECT_TRUE(dialog_.Folder.isEmpty());
  EXPECT_EQ(dialog_.Title, QStringLiteral("フォルダー選択"));
  const bool confirmed = ExecuteWith(dialog_, [&](TFolderBrowser& browser) {
    ASSERT_TRUE(browser.SelectFolder(folder));
    EXPECT_EQ(browser.StatusText(), folder);
    Press(browser, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(dialog_.Folder, folder);
}

TEST_F(FolderDialogTest, ClickingTheFileSystemRootShowsAndGivesItsPath) {
  const bool confirmed = ExecuteWith(dialog_, [&](TFolderBrowser& browser) {
    // Row 0 at the top is the computer, and row 0 below it is the first volume, expected to be the
    // root.
    ClickItem(browser, {0, 0});
    EXPECT_EQ(browser.StatusText(), QStringLiteral("/"));
    Press(browser, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(dialog_.Folder, QStringLiteral("/"));
}

TEST_F(FolderDialogTest, StartsOnAnExistingFolderAndConfirmingTheComputerKeepsFolder) {
  const QString folder = dir_.filePath(QStringLiteral("sub"));
  dialog_.Folder = folder;
  const bool confirmed = ExecuteWith(dialog_, [&](TFolderBrowser& browser) {
    EXPECT_EQ(browser.SelectedFolder(), folder);
    EXPECT_EQ(browser.StatusText(), folder);
    // Moving from "sub" to the computer item, which has no path, empties the status text. Ok still
    // counts as a confirmation, but Folder stays on "sub".
    ClickItem(browser, {0});
    EXPECT_TRUE(browser.StatusText().isEmpty());
    Press(browser, QDialogButtonBox::Ok);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(dialog_.Folder, folder);
}

TEST_F(FolderDialogTest, ConfirmingTheComputerAtOnceKeepsFolder) {
  for (const QString& folder : {QString(), QStringLiteral("/no/such/folder")}) {
    SCOPED_TRACE(folder.toStdString());
    dialog_.Folder = folder;
    const bool confirmed =
        ExecuteWith(dialog_, [](TFolderBrowser& browser) { Press(browser, QDialogButtonBox::Ok); });
    // The result tells which button was pressed, not whether a folder was picked, so callers can
    // get true with Folder unchanged.
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog_.Folder, folder);
  }
}

}  // namespace
}  // namespace temirio
