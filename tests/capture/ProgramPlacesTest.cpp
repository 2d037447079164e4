#include "Exception.h"
#include "ProgramPlaces.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace temirio {

void PrintTo(const TProgramPlaces& places, std::ostream* out) {
  *out << "{" << places.settingsFile.toStdString() << ", " << places.workingFolder.toStdString() << "}";
}

namespace {

// Real folders: one the program may write to, and a read-only disk (a tmpfs remounted read-only,
// which even root cannot write to), each with a program that has its settings file beside it
// and one that has none.
TEST(ProgramPlacesTest, ASettingsFileBesideTheProgramOrAWritableFolderMakesAPortableCopy) {
  QTemporaryDir dir;
  const QString writable = dir.filePath(QStringLiteral("writable"));
  const QString readOnly = dir.filePath(QStringLiteral("readonly"));
  ASSERT_TRUE(QDir().mkpath(writable));
  SmallDisk disk(readOnly);
  SKIP_WITHOUT_A_SMALL_DISK(disk);
  for (const QString& folder : {writable, readOnly}) {
    WriteFile(folder + QStringLiteral("/temirio.ini"), "[Prop]\nColor=4\n");
  }
  ASSERT_TRUE(disk.MakeReadOnly());
  ASSERT_FALSE(QFileInfo(readOnly).isWritable());

  const QString config = QStringLiteral("/home/user/.config");
  const QString pictures = QStringLiteral("/home/user/Pictures");
  struct Case {
    QString executable;
    TProgramPlaces places;
  };
  const Case cases[] = {
      {writable + "/temirio", {writable + "/temirio.ini", writable}},
      {writable + "/tool.bin", {writable + "/tool.ini", writable}},
      // A portable copy on a read-only disk: its file is read, and a failed write is shown.
      {readOnly + "/temirio", {readOnly + "/temirio.ini", readOnly}},
      // An installed copy; a renamed one keeps its own name.
      {readOnly + "/tool.bin", {"/home/user/.config/temirio/tool.ini", pictures}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramPlaces(c.executable, config, pictures), c.places) << c.executable.toStdString();
  }
}

class WorkingFolderTest : public ::testing::Test {
 protected:
  // Runs before dir is destroyed, so the process has left the temporary folder by the time it is
  // removed.
  void TearDown() override { QDir::setCurrent(before); }
  QString before = QDir::currentPath();
  QTemporaryDir dir;
};

TEST_F(WorkingFolderTest, AMissingFolderIsMadeAndEntered) {
  // Pictures is missing too, so both levels must be made.
  const QString folder = dir.filePath(QStringLiteral("Pictures/new"));
  EnterWorkingFolder(folder);
  EXPECT_EQ(QDir::currentPath(), folder);
}

TEST_F(WorkingFolderTest, AFolderThatCannotBeMadeIsAnErrorThatNamesIt) {
  // A plain file holding the name blocks creating the folder, even for root.
  WriteFile(dir.filePath(QStringLiteral("Pictures")), "a file, not a folder");
  const QString folder = dir.filePath(QStringLiteral("Pictures"));
  try {
    EnterWorkingFolder(folder);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("フォルダ %1 を作業フォルダにできません").arg(folder));
  }
  EXPECT_EQ(QDir::currentPath(), before);
}

}  // namespace
}  // namespace temirio
