/*
 * Checks where the program keeps its settings file and its working folder, and how it enters that
 * folder. The first test compares computed paths only; the others really change the process's
 * working folder, so a fixture restores it.
 */
#include "Exception.h"
#include "ProgramPlaces.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

TEST(ProgramPlacesTest, APortableProgramKeepsToItsFolderAndAnInstalledOneToTheUsersFolders) {
  struct Case {
    const char* executable;
    bool writable;
    TProgramPlaces places;
  };
  const QString config = QStringLiteral("/home/user/.config");
  const QString pictures = QStringLiteral("/home/user/Pictures");
  // With a writable folder, the settings sit beside the executable; otherwise the config folder
  // holds them, the name's extension replaced: tool.bin gives tool.ini.
  const Case cases[] = {
      {"/opt/app/temirio", true, {"/opt/app/temirio.ini", "/opt/app"}},
      {"/usr/bin/temirio", false, {"/home/user/.config/temirio/temirio.ini", pictures}},
      // The same name as beside the program: a renamed copy keeps its own settings.
      {"/usr/bin/tool.bin", false, {"/home/user/.config/temirio/tool.ini", pictures}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramPlaces(QString::fromLatin1(c.executable), c.writable, config, pictures), c.places)
        << c.executable;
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
