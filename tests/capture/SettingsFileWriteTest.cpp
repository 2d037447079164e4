// How a save reaches the disk: a full disk, a read-only folder, a link, and the files beside it. The full-disk cases use a small tmpfs of their own, which needs root.
#include "Exception.h"
#include "IniFile.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace temirio {
namespace {

const std::string kSettings =
    "[HotKey]\nDeskCapt=Ctrl+Alt+A\nActiveWindow=\nActiveClientWindow=\nDelay=\nSequence=\n"
    "[Prop]\nSaveType=BMP\nSaveFileName=shot\nSavePath=/home/user/Pictures\nWaveFile=\n"
    "DelayTime=3\nPrint=0\nICON=1\nColor=4\n[Operate]\nMouse=1\n";

// Texts as std::string, which a failing test prints readably.
std::string Refusal(const QString& path) {
  return (path + QStringLiteral(" に書き込めません")).toStdString();
}
std::string Contents(const QString& path) { return ReadFile(path).toStdString(); }

// Saves with one key written; the error text, or an empty text when the save went through.
std::string SaveWith(const QString& path, const char* key, const QString& value) {
  TIniFile file(path);
  file.WriteString(QStringLiteral("Prop"), QString::fromLatin1(key), value);
  try {
    file.Save();
  } catch (const Exception& error) {
    return error.Message().toStdString();
  }
  return std::string();
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

ino_t Inode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Runs `body` the way a user who is not root would meet file permissions: root's override of
// them is dropped for the one thread that runs it (capabilities are per thread on Linux).
void WithoutPermissionOverride(const std::function<void()>& body) {
  std::exception_ptr failure;
  std::thread thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
      for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[capability / 32].effective &= ~(1u << (capability % 32));
      }
      ::syscall(SYS_capset, &header, data);
    }
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

TEST(SettingsFileWrite, AFullDiskLeavesTheOldFileWholeAndSaysSo) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("disk"));
  SmallDisk disk(folder);
  SKIP_WITHOUT_A_SMALL_DISK(disk);
  const QString path = folder + QStringLiteral("/temirio.ini");
  WriteFile(path, QByteArray::fromStdString(kSettings));
  ASSERT_GT(SmallDisk::FillUp(folder + QStringLiteral("/filler")), 0);

  const struct {
    const char* key;
    QString value;
  } writes[] = {{"Color", QStringLiteral("5")}, {"SaveFileName", QString(9000, 'x')}};
  for (const auto& write : writes) {
    EXPECT_EQ(SaveWith(path, write.key, write.value), Refusal(path)) << write.key;
    EXPECT_EQ(Contents(path), kSettings) << write.key;
    EXPECT_EQ(Entries(folder), QStringList({"filler", "temirio.ini"})) << write.key;
  }
}

TEST(SettingsFileWrite, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/temirio.ini");
  const QString readOnly = folder + QStringLiteral("/readonly.ini");
  WriteFile(path, QByteArray::fromStdString(kSettings));
  WriteFile(readOnly, QByteArray::fromStdString(kSettings));
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  const ino_t inode = Inode(path);

  WithoutPermissionOverride([&] {
    EXPECT_EQ(SaveWith(path, "SaveFileName", QStringLiteral("a longer name than before")),
              std::string());
    EXPECT_EQ(SaveWith(path, "SavePath", QString()), std::string());  // and a shorter file
    // Only a write that really fails is reported: a read-only file, and a new one.
    EXPECT_EQ(SaveWith(readOnly, "Color", QStringLiteral("5")), Refusal(readOnly));
    const QString missing = folder + QStringLiteral("/missing.ini");
    EXPECT_EQ(SaveWith(missing, "Color", QStringLiteral("5")), Refusal(missing));
  });
  ::chmod(QFile::encodeName(folder).constData(), 0755);

  std::string expected = kSettings;
  expected.replace(expected.find("=shot\n"), 6, "=a longer name than before\n");
  expected.replace(expected.find("=/home/user/Pictures\n"), 21, "=\n");
  EXPECT_EQ(Contents(path), expected);
  EXPECT_EQ(Inode(path), inode);
  EXPECT_EQ(Contents(readOnly), kSettings);
  EXPECT_EQ(Entries(folder), QStringList({"readonly.ini", "temirio.ini"}));
}

TEST(SettingsFileWrite, InPlaceOnAFullDiskAWriteThatNeedsMoreRoomChangesNothing) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("disk"));
  SmallDisk disk(folder);
  SKIP_WITHOUT_A_SMALL_DISK(disk);
  const QString path = folder + QStringLiteral("/temirio.ini");
  WriteFile(path, QByteArray::fromStdString(kSettings));
  ASSERT_GT(SmallDisk::FillUp(folder + QStringLiteral("/filler")), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

  WithoutPermissionOverride([&] {
    EXPECT_EQ(SaveWith(path, "SaveFileName", QString(9000, 'x')), Refusal(path));
    EXPECT_EQ(Contents(path), kSettings);
    // A write that fits in the file's own room needs no more of the disk.
    EXPECT_EQ(SaveWith(path, "Color", QStringLiteral("5")), std::string());
  });
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  std::string expected = kSettings;
  expected.replace(expected.find("Color=4"), 7, "Color=5");
  EXPECT_EQ(Contents(path), expected);
}

TEST(SettingsFileWrite, ASettingsFileThatIsALinkStaysALink) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("real.ini"));
  const QString link = dir.filePath(QStringLiteral("temirio.ini"));
  WriteFile(target, QByteArray::fromStdString(kSettings));
  ASSERT_TRUE(QFile::link(target, link));
  EXPECT_EQ(SaveWith(link, "Color", QStringLiteral("5")), std::string());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
  EXPECT_NE(Contents(target).find("Color=5\n"), std::string::npos);
}

// A save makes no file of its own beside the settings file (its temporary file is unnamed until
// it takes the settings file's place), so it removes none either: a file that looks like a
// temporary one may be another program's, writing the same file from another display, whose
// rename would then fail. What a killed save leaves is tested in SettingsFileKillTest.
TEST(SettingsFileWrite, ASaveLeavesEveryOtherFileInTheFolderAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("temirio.ini"));
  WriteFile(path, QByteArray::fromStdString(kSettings));
  const QStringList others{"temirio.ini.Ab12Cd.tmp", "temirio.ini.zz99ZZ", "temirio.ini.backup",
                           "other.ini.Ab12Cd.tmp"};
  for (const QString& other : others) WriteFile(dir.filePath(other), "someone else's");

  EXPECT_EQ(SaveWith(path, "Color", QStringLiteral("5")), std::string());
  QStringList expected = others;
  expected << QStringLiteral("temirio.ini");
  expected.sort();
  EXPECT_EQ(Entries(dir.path()), expected);
  for (const QString& other : others) EXPECT_EQ(ReadFile(dir.filePath(other)), "someone else's");
}

}  // namespace
}  // namespace temirio
