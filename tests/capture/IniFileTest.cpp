#include "Exception.h"
#include "IniFile.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace temirio {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  QString Path() const { return dir.filePath(QStringLiteral("temirio.ini")); }
  void WriteBytes(const QByteArray& bytes) { WriteFile(Path(), bytes); }
  QByteArray ReadBytes() const { return ReadFile(Path()); }
  QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsByTheProfileRules) {
  WriteBytes(
      "; comment=1\n"
      "[prop]\n"
      "  SaveFileName  =  shot  \n"
      "Quoted=\"  spaced  \"\n"
      "Single='x'\n"
      "Half=\"x\n"
      "Empty=\n"
      "[Other]\n"
      "SaveFileName=other\n"
      "[PROP]\n"
      "Late=ignored, only the first section of a name counts\n");
  const TIniFile file(Path());
  const QString prop = QStringLiteral("Prop");
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("savefilename")), QStringLiteral("shot"));
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Quoted")), QStringLiteral("  spaced  "));
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Single")), QStringLiteral("x"));
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Half")), QStringLiteral("\"x"));
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Empty")), QStringLiteral(""));
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Missing")), std::nullopt);
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Late")), std::nullopt);
  EXPECT_EQ(file.ReadString(QStringLiteral("Nowhere"), QStringLiteral("SaveFileName")),
            std::nullopt);
}

TEST_F(IniFileTest, CutsAReadValueTo2047Characters) {
  WriteBytes("[A]\nK=" + QByteArray(3000, 'x') + "\n");
  EXPECT_EQ(TIniFile(Path()).ReadString(QStringLiteral("a"), QStringLiteral("k"))->size(), 2047);
}

TEST_F(IniFileTest, WritingChangesOnlyTheKeysLineAndKeepsEverythingElse) {
  const QByteArray before =
      "; my notes\r\n"
      "[Prop]\r\n"
      "unknown = kept  \r\n"
      "savetype=BMP\r\n"
      "\r\n"
      "[Operate]\r\n"
      "Mouse=1\r\n";
  WriteBytes(before);
  TIniFile file(Path());
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("SaveType"), QStringLiteral("JPG"));
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("Color"), QStringLiteral("4"));
  file.WriteString(QStringLiteral("HotKey"), QStringLiteral("Delay"), QString());
  file.Save();
  EXPECT_EQ(ReadBytes(),
            "; my notes\r\n"
            "[Prop]\r\n"
            "unknown = kept  \r\n"
            "SaveType=JPG\r\n"
            "Color=4\r\n"
            "\r\n"
            "[Operate]\r\n"
            "Mouse=1\r\n"
            "[HotKey]\r\n"
            "Delay=\r\n");
}

TEST_F(IniFileTest, ANewFileIsUtf8) {
  TIniFile file(Path());
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("SavePath"), QStringLiteral("/home/写真"));
  file.Save();
  EXPECT_EQ(ReadBytes(), QStringLiteral("[Prop]\nSavePath=/home/写真\n").toUtf8());
}

TEST_F(IniFileTest, AFileFromAJapaneseWindowsSystemStaysInCp932) {
  // "[Prop]\r\nSavePath=C:\写真\r\n" in CP932.
  WriteBytes("[Prop]\r\nSavePath=C:\\\x8e\xca\x90\x5e\r\n");
  TIniFile file(Path());
  EXPECT_EQ(file.ReadString(QStringLiteral("Prop"), QStringLiteral("SavePath")),
            QStringLiteral("C:\\写真"));
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("SaveFileName"), QStringLiteral("画像"));
  file.Save();
  EXPECT_EQ(ReadBytes(), QByteArray("[Prop]\r\nSavePath=C:\\\x8e\xca\x90\x5e\r\n"
                                    "SaveFileName=\x89\xe6\x91\x9c\r\n"));
}

TEST_F(IniFileTest, ACp932FileTakesATextCp932CannotHoldAsUtf8RatherThanLosingIt) {
  WriteBytes("[Prop]\r\nSavePath=\x8e\xca\x90\x5e\r\n");
  TIniFile file(Path());
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("SaveFileName"), QStringLiteral("😀"));
  file.Save();
  const TIniFile reread(Path());
  EXPECT_EQ(reread.ReadString(QStringLiteral("Prop"), QStringLiteral("SavePath")),
            QStringLiteral("写真"));
  EXPECT_EQ(reread.ReadString(QStringLiteral("Prop"), QStringLiteral("SaveFileName")),
            QStringLiteral("😀"));
}

TEST_F(IniFileTest, SavingKeepsThePermissionsAndARefusedWriteLeavesTheOldFileWhole) {
  WriteBytes("[Prop]\nColor=4\n");
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
  TIniFile file(Path());
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("Color"), QStringLiteral("2"));
  file.Save();
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A read-only folder refuses the replacement; root ignores permissions, so use a missing one.
  TIniFile elsewhere(dir.filePath(QStringLiteral("missing/temirio.ini")));
  elsewhere.WriteString(QStringLiteral("Prop"), QStringLiteral("Color"), QStringLiteral("1"));
  try {
    elsewhere.Save();
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), dir.filePath(QStringLiteral("missing/temirio.ini")) +
                                   QStringLiteral(" に書き込めません"));
  }
  EXPECT_EQ(ReadBytes(), "[Prop]\nColor=2\n");
}

TEST(ParseProfileInteger, FollowsTheProfileRules) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},          {"12", 12},       {"-7", -7},           {"+3", 3},
      {"0x0A", 10},      {"0X1f", 31},     {"$1F", 31},          {"0x0", 0},
      {"$FFFFFFFF", -1}, {"12abc", {}},    {"", {}},             {"0x", {}},
      {"$", {}},         {"yes", {}},      {"2147483647", 2147483647},
      {"2147483648", {}}, {"1 2", {}},     {"$123456789", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseProfileInteger(QString::fromLatin1(c.text)), c.value) << c.text;
  }
}

}  // namespace
}  // namespace temirio
