/*
 * Checks how capture settings travel between an ini file and TCaptureSettings, and which file name
 * they are kept under. The reading tests pass file text to ReadAll, which goes through a real
 * temporary file, and compare single fields. The round trip starts from a filled struct, compares
 * the saved text and reads it again.
 */
#include "CaptureSettings.h"
#include "IniFile.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

// Fills one struct in two parts, first the hot key texts and then the options. The temporary
// folder goes away on return.
TCaptureSettings ReadAll(const QByteArray& fileContents) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.ini"));
  WriteFile(path, fileContents);
  const TIniFile ini(path);
  TCaptureSettings settings;
  // Hot keys are numbered from 1, so the last index is kHotKeyCount itself.
  for (int index = 1; index <= kHotKeyCount; ++index) ReadHotKeyText(ini, settings, index);
  ReadOptions(ini, settings);
  return settings;
}

TEST(CaptureSettings, AnEmptyFileGivesTheDefaultsOfMissingKeys) {
  const TCaptureSettings settings = ReadAll("");
  EXPECT_EQ(settings.SaveType, TSaveType::BMP);
  // A fresh TCaptureSettings has Print false, as the Print=0 of the round trip below shows; the
  // true here comes from reading a missing key.
  EXPECT_TRUE(settings.Print);
  EXPECT_TRUE(settings.ICON);
  EXPECT_TRUE(settings.Mouse);
  EXPECT_EQ(settings.Color, 4);
  EXPECT_EQ(settings.DelayTime, 0);
  EXPECT_TRUE(settings.DeskCapt.isEmpty());
  EXPECT_TRUE(settings.SavePath.isEmpty());
}

// A missing key gives BMP, but an empty value is a value other than BMP and gives JPG. Case counts
// too.
TEST(CaptureSettings, SaveTypeIsBmpOnlyForExactlyBmp) {
  const struct {
    QByteArray line;
    TSaveType type;
  } cases[] = {
      {"SaveType=BMP", TSaveType::BMP}, {"SaveType=bmp", TSaveType::JPG},
      {"SaveType=JPG", TSaveType::JPG}, {"SaveType=PNG", TSaveType::JPG},
      {"SaveType=", TSaveType::JPG},    {"Other=1", TSaveType::BMP},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll("[Prop]\n" + c.line + "\n").SaveType, c.type) << c.line.constData();
  }
}

// Text that is wholly a number is used, and as a boolean it is true unless zero: $1F is 1 * 16 +
// 15 = 31, hence true. Other text gives the default, so 12abc is 0 rather than 12, and even
// "false" leaves Print true.
TEST(CaptureSettings, IntegersAndBooleansFollowTheReadRules) {
  const struct {
    QByteArray value;
    bool print;       // default true
    std::int32_t delay;  // default 0
  } cases[] = {
      {"0", false, 0},    {"1", true, 1},       {"2", true, 2},    {"-1", true, -1},
      {"0x0", false, 0},  {"0x0A", true, 10},   {"$1F", true, 31}, {"12abc", true, 0},
      {"yes", true, 0},   {"false", true, 0},   {"", true, 0},
  };
  for (const auto& c : cases) {
    const TCaptureSettings settings =
        ReadAll("[Prop]\nPrint=" + c.value + "\nDelayTime=" + c.value + "\n");
    EXPECT_EQ(settings.Print, c.print) << c.value.constData();
    EXPECT_EQ(settings.DelayTime, c.delay) << c.value.constData();
  }
}

TEST(CaptureSettings, ValuesOutsideTheDialogsRangesAreTakenAsRead) {
  const TCaptureSettings settings = ReadAll("[Prop]\nColor=7\nDelayTime=-3\n");
  EXPECT_EQ(settings.Color, 7);
  EXPECT_EQ(settings.DelayTime, -3);
}

TEST(CaptureSettings, WritesEveryKeyInOrderAndReadsItBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.ini"));
  TCaptureSettings written;
  written.SaveType = TSaveType::JPG;
  written.Mouse = true;
  written.ICON = true;
  written.DeskCapt = QStringLiteral("Ctrl+Alt+A");
  written.Sequence = QStringLiteral("Shift+F12");
  written.SavePath = QStringLiteral("/home/user/写真");
  written.WaveFile = QStringLiteral("/home/user/shutter.wav");
  written.SaveFileName = QStringLiteral("shot");
  written.DelayTime = -5;
  written.Color = 2;
  TIniFile file(path);
  WriteSettings(file, written);
  file.Save();

  EXPECT_EQ(QString::fromUtf8(ReadFile(path)),
            QStringLiteral("[HotKey]\nDeskCapt=Ctrl+Alt+A\nActiveWindow=\nActiveClientWindow=\n"
                           "Delay=\nSequence=Shift+F12\n"
                           "[Prop]\nSaveType=JPG\nSaveFileName=shot\nSavePath=/home/user/写真\n"
                           "WaveFile=/home/user/shutter.wav\nDelayTime=-5\nPrint=0\n"
                           "ICON=1\nColor=2\n"
                           "[Operate]\nMouse=1\n"));
  // A second object on the same path, so that nothing held by the first one can answer for the
  // file.
  const TIniFile reread(path);
  TCaptureSettings read;
  for (int index = 1; index <= kHotKeyCount; ++index) ReadHotKeyText(reread, read, index);
  ReadOptions(reread, read);
  EXPECT_EQ(read, written);
}

// Only what follows the last dot of the file name is replaced: tool.bin.exe keeps its .bin, and
// the dot in the folder my.apps is no extension.
TEST(CaptureSettings, TheSettingsFileIsTheExecutableWithItsExtensionReplaced) {
  const struct {
    const char* executable;
    const char* settings;
  } cases[] = {
      {"/home/user/bin/temirio", "/home/user/bin/temirio.ini"},
      {"/apps/tool.bin.exe", "/apps/tool.bin.ini"},
      {"/apps/capture.exe", "/apps/capture.ini"},
      {"/my.apps/temirio", "/my.apps/temirio.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsFileName(QString::fromLatin1(c.executable)), QString::fromLatin1(c.settings));
  }
}

}  // namespace
}  // namespace temirio
