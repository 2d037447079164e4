/*
 * Runs TCaptMain against real files in a temporary folder and checks both directions of its
 * settings file: text into CaptureSettings, and CaptureSettings back into text. A test writes raw
 * bytes, lets the window load or save, then compares fields, message boxes or the bytes on disk.
 * Both directions share one rule: a value with a line break or NUL is refused on saving and reads
 * as its default on loading. Tests that need another path or a fresh state build their own window
 * on the same fakes.
 */
#include "Exception.h"
#include "FakeServices.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  QString Path() const { return dir.filePath(QStringLiteral("temirio.ini")); }
  QString Contents() const { return QString::fromUtf8(ReadFile(Path())); }
  void Write(const QByteArray& bytes) { WriteFile(Path(), bytes); }

  QTemporaryDir dir;
  FakeServices fakes;
  // Must stay below dir and fakes: its initialiser calls Path() and Services(), and members are
  // built in declaration order.
  TCaptMain main{fakes.Services(), Path()};
};

TEST_F(SettingsFileTest, AFirstStartWelcomesTheUserAndTheCloseWritesTheZeroValues) {
  main.FormCreate();
  ASSERT_EQ(fakes.messages.boxes.size(), 1u);
  const FakeMessageBoxes::Box& box = fakes.messages.boxes[0];
  EXPECT_EQ(box.text, QStringLiteral("ご利用有り難うございます。\r\n添付のテキスト類はお読み下さい。"));
  EXPECT_EQ(box.caption, QStringLiteral("Temirio"));
  EXPECT_EQ(box.icon, MessageIcon::None);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(main.CaptureSettings, TCaptureSettings{});

  main.FormCloseQuery();
  // The whole text is compared, so the order of sections and keys and the bare "Key=" of an empty
  // text are part of the format. Print is written as 0 here, although a file that lacks the key
  // reads it as true.
  EXPECT_EQ(Contents(),
            QStringLiteral("[HotKey]\nDeskCapt=\nActiveWindow=\nActiveClientWindow=\nDelay=\n"
                           "Sequence=\n[Prop]\nSaveType=BMP\nSaveFileName=\nSavePath=\n"
                           "WaveFile=\nDelayTime=0\nPrint=0\nICON=0\nColor=0\n"
                           "[Operate]\nMouse=0\n"));
}

TEST_F(SettingsFileTest, AFolderOfTheSettingsFilesNameDoesNotCountAsTheFile) {
  ASSERT_TRUE(QDir().mkdir(Path()));
  // 3 differs from the zero value, so a load that reset the fields would show.
  main.CaptureSettings.Color = 3;
  main.LoadSettings();
  EXPECT_EQ(fakes.messages.boxes.size(), 1u);
  EXPECT_EQ(main.CaptureSettings.Color, 3);  // every field keeps its value
}

TEST_F(SettingsFileTest, LoadingReadsTheFileWithoutMessages) {
  // Mouse is given as 0 because its default on reading is true; Print is left out to show that
  // same default.
  Write("[Prop]\nSaveFileName=shot\nColor=7\n[Operate]\nMouse=0\n");
  main.FormCreate();
  EXPECT_TRUE(fakes.messages.boxes.empty());
  EXPECT_EQ(main.CaptureSettings.SaveFileName, QStringLiteral("shot"));
  EXPECT_EQ(main.CaptureSettings.Color, 7);
  EXPECT_FALSE(main.CaptureSettings.Mouse);
  EXPECT_TRUE(main.CaptureSettings.Print);
}

TEST_F(SettingsFileTest, SavingKeepsTheUsersOtherLines) {
  // Color must change on its own line, between the note and MyKey. Only the start is compared,
  // which leaves open what the save puts after it.
  Write("# my notes\n[Prop]\nColor=2\nMyKey=mine\n");
  main.LoadSettings();
  main.CaptureSettings.Color = 5;
  main.SaveSettings();
  const QString contents = Contents();
  EXPECT_TRUE(contents.startsWith(QStringLiteral("# my notes\n[Prop]\nColor=5\nMyKey=mine\n")))
      << contents.toStdString();
}

TEST_F(SettingsFileTest, ATextThatWouldAddLinesIsRefusedByItsKeyAndTheFileStaysAsItWas) {
  const QByteArray before = "[HotKey]\nDeskCapt=Ctrl+A\n[Prop]\nSaveFileName=shot\n";
  // One forbidden character per case: LF, CR, NUL. Written as it stands, the first would add a
  // second [HotKey] section. The last needs its length, 9 + 1 + 4 = 14, or the text would end at
  // the NUL.
  const struct {
    QString TCaptureSettings::*field;
    const char* key;
    QString value;
  } cases[] = {
      {&TCaptureSettings::SaveFileName, "SaveFileName",
       QStringLiteral("shot\n[HotKey]\nDeskCapt=Alt+F4")},
      {&TCaptureSettings::SavePath, "SavePath", QStringLiteral("/home/u/a\rb")},
      {&TCaptureSettings::WaveFile, "WaveFile", QString::fromUtf8("/home/u/a\0.wav", 14)},
  };
  for (const auto& c : cases) {
    Write(before);
    TCaptMain window(fakes.Services(), Path());
    window.LoadSettings();
    window.CaptureSettings.*c.field = c.value;
    try {
      window.SaveSettings();
      // ADD_FAILURE does not return, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.key;
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(),
                QStringLiteral("%1 の値に改行または NUL 文字が含まれているため、%2 に書き込めません")
                    .arg(QLatin1String(c.key), Path()));
    }
    EXPECT_EQ(ReadFile(Path()), before) << c.key;
  }
}

// A hand-made file with a CR or NUL inside values: those keys read as their defaults, the others
// as written, and every later save goes through.
TEST_F(SettingsFileTest, AValueThatNoSaveCouldWriteReadsAsItsDefaultAndSavesGoOn) {
  const QByteArray before(
      "[HotKey]\nDeskCapt=Ctrl+Alt+A\nDelay=Ctrl+\rD\n"
      "[Prop]\nSaveFileName=sh\0ot\nSavePath=/home/u/a\rb\nWaveFile=/x.wav\nColor=2\n"
      "MyKey=mi\0ne\nPrint=0\0\n[Operate]\nMouse=0\r1\n",
      155);
  // Guards the hand-counted 155 above: the NULs sit in SaveFileName, MyKey and Print, and a length
  // cut short could lose one.
  ASSERT_EQ(before.count('\0'), 3);
  Write(before);
  main.LoadSettings();
  const TCaptureSettings& settings = main.CaptureSettings;
  EXPECT_EQ(settings.DeskCapt, QStringLiteral("Ctrl+Alt+A"));
  EXPECT_EQ(settings.Delay, QString());
  EXPECT_EQ(settings.SaveFileName, QString());
  EXPECT_EQ(settings.SavePath, QString());
  EXPECT_EQ(settings.WaveFile, QStringLiteral("/x.wav"));
  EXPECT_EQ(settings.Color, 2);
  // The 0 in front of the NUL does not count, nor does the one before the CR in Mouse: the whole
  // value is dropped, and both defaults are true.
  EXPECT_TRUE(settings.Print);
  EXPECT_TRUE(settings.Mouse);

  // A pause writes the settings, so this is the later save that has to go through.
  main.TogglePause();
  EXPECT_TRUE(main.Paused);
  const QByteArray after = ReadFile(Path());
  EXPECT_TRUE(after.contains("\nSaveFileName=\nSavePath=\nWaveFile=/x.wav\n")) << after.toStdString();
  EXPECT_TRUE(after.contains(QByteArray("\nMyKey=mi\0ne\n", 12)));  // not ours: kept as it was
  EXPECT_TRUE(after.contains("\nMouse=1\n"));
}

TEST_F(SettingsFileTest, ARefusedWriteRaisesItsErrorWithTheFullName) {
  // A file where the folder would be: no folder can be made there.
  WriteFile(dir.filePath(QStringLiteral("gone")), "not a folder");
  TCaptMain elsewhere(fakes.Services(), dir.filePath(QStringLiteral("gone/temirio.ini")));
  try {
    elsewhere.SaveSettings();
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(),
              dir.filePath(QStringLiteral("gone/temirio.ini")) + QStringLiteral(" に書き込めません"));
  }
}

// Two levels are missing here, config and the temirio folder inside it.
TEST_F(SettingsFileTest, TheFirstWriteMakesTheSettingsFolder) {
  const QString fileName = dir.filePath(QStringLiteral("config/temirio/temirio.ini"));
  TCaptMain installed(fakes.Services(), fileName);
  installed.SaveSettings();
  EXPECT_TRUE(ReadFile(fileName).startsWith("[HotKey]\n"));
}

}  // namespace
}  // namespace temirio
