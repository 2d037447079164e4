/*
 * Runs TIniFile on real files in a temporary folder and ParseProfileInteger on a table of texts. A
 * typical test writes raw bytes, builds a TIniFile from the path, reads with ReadString or changes
 * keys with WriteString, and calls Save, which is what puts the changes on disk. The result is
 * then compared byte for byte or read back through a fresh TIniFile, so that the file is decoded
 * again from nothing. The helpers at the top handle the bytes; the probe helpers in the middle
 * turn a whole file into one comparable text, taken before and after a save.
 */
#include "Exception.h"
#include "IniFile.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>

namespace temirio {
namespace {

// The bytes as a string with every byte outside printable ASCII escaped, for readable failures.
std::string Shown(const QByteArray& bytes) {
  // A backslash is escaped as well, so two different byte strings never show as the same text: the
  // byte E9 becomes \xe9, while a typed "\xe9" starts with \x5c. Tests can therefore compare the
  // shown forms instead of the bytes.
  std::string shown;
  for (const char c : bytes) {
    // Where char is signed, E9 would be negative: it would fail the range test for the wrong
    // reason and print as ffffffe9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  return shown;
}

// Each test gets a folder of its own, and no ini file exists in it until WriteBytes makes one; a
// test that skips WriteBytes is testing a new file.
class IniFileTest : public ::testing::Test {
 protected:
  QString Path() const { return dir.filePath(QStringLiteral("temirio.ini")); }
  void WriteBytes(const QByteArray& bytes) { WriteFile(Path(), bytes); }
  QByteArray ReadBytes() const { return ReadFile(Path()); }
  QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsByTheProfileRules) {
  // The lookups below use other capitals than the file does, since section and key names match
  // without regard to case. Blanks around a value go first, then one matching pair of quotes, so
  // blanks inside the quotes survive; a lone opening quote stays part of the value.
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
  // A key with nothing after the "=" is present and empty, which differs from the nullopt of a
  // missing key.
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Empty")), QStringLiteral(""));
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Missing")), std::nullopt);
  // "[PROP]" is the same name as "[prop]", so its keys are never reached.
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Late")), std::nullopt);
  EXPECT_EQ(file.ReadString(QStringLiteral("Nowhere"), QStringLiteral("SaveFileName")),
            std::nullopt);
}

TEST_F(IniFileTest, AValueHoldingCrOrNulReadsAsMissingAndTheOtherKeysStay) {
  // The lengths are given because the literals hold NUL bytes, at which a plain conversion would
  // stop. Editing the text means counting again: 62 is the bytes up to and including "Long=". In
  // that last value the NUL is character 2048, just past the cut.
  WriteBytes(QByteArray("[Prop]\nCr=a\rb\nNul=a\0b\nQuoted=\"\ra\"\nTrailingNul=ab\0\n"
                        "Kept=x\nLong=", 62) +
             QByteArray(2047, 'y') + QByteArray("\0z\n", 3));
  const TIniFile file(Path());
  const QString prop = QStringLiteral("Prop");
  for (const char* key : {"Cr", "Nul", "Quoted", "TrailingNul"}) {
    EXPECT_EQ(file.ReadString(prop, QString::fromLatin1(key)), std::nullopt) << key;
  }
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Kept")), QStringLiteral("x"));
  // The cut to 2047 characters comes first: what is read holds no NUL.
  EXPECT_EQ(file.ReadString(prop, QStringLiteral("Long")), QString(2047, 'y'));
}

TEST_F(IniFileTest, CutsAReadValueTo2047Characters) {
  WriteBytes("[A]\nK=" + QByteArray(3000, 'x') + "\n");
  EXPECT_EQ(TIniFile(Path()).ReadString(QStringLiteral("a"), QStringLiteral("k"))->size(), 2047);
}

TEST_F(IniFileTest, WritingChangesOnlyTheKeysLineAndKeepsEverythingElse) {
  // The key in the file is spelled "savetype", and a blank line parts the two sections: both
  // decide what the saved text must look like.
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
  // A null string still writes the key, as "Delay=", and the missing section is made at the end of
  // the file.
  file.WriteString(QStringLiteral("HotKey"), QStringLiteral("Delay"), QString());
  file.Save();
  // The replaced line stays in its place but takes the caller's spelling of the key. The new key
  // goes right after the last key of its section, ahead of the blank line, and added lines end in
  // CR LF like the rest.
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
  // No byte-order mark is written, and lines end in a bare LF.
  EXPECT_EQ(ReadBytes(), QStringLiteral("[Prop]\nSavePath=/home/写真\n").toUtf8());
}

TEST_F(IniFileTest, AFileFromAJapaneseWindowsSystemStaysInCp932) {
  // "[Prop]\r\nSavePath=C:\写真\r\n" in CP932.
  WriteBytes("[Prop]\r\nSavePath=C:\\\x8e\xca\x90\x5e\r\n");
  // The byte 8E cannot begin a character in UTF-8, so this file cannot be taken for UTF-8.
  TIniFile file(Path());
  EXPECT_EQ(file.ReadString(QStringLiteral("Prop"), QStringLiteral("SavePath")),
            QStringLiteral("C:\\写真"));
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("SaveFileName"), QStringLiteral("画像"));
  file.Save();
  // The added value is in CP932 too (画 is 89 E6, 像 is 91 9C); UTF-8 here would leave two encodings
  // in one file.
  EXPECT_EQ(ReadBytes(), QByteArray("[Prop]\r\nSavePath=C:\\\x8e\xca\x90\x5e\r\n"
                                    "SaveFileName=\x89\xe6\x91\x9c\r\n"));
}

TEST_F(IniFileTest, ACp932FileTakesATextCp932CannotHoldAsUtf8RatherThanLosingIt) {
  WriteBytes("[Prop]\r\nSavePath=\x8e\xca\x90\x5e\r\n");
  TIniFile file(Path());
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("SaveFileName"), QStringLiteral("😀"));
  file.Save();
  // Reading through a new object shows that the old value was carried over with the new one:
  // SavePath would be garbled if its CP932 bytes stayed in a file now read as UTF-8.
  const TIniFile reread(Path());
  EXPECT_EQ(reread.ReadString(QStringLiteral("Prop"), QStringLiteral("SavePath")),
            QStringLiteral("写真"));
  EXPECT_EQ(reread.ReadString(QStringLiteral("Prop"), QStringLiteral("SaveFileName")),
            QStringLiteral("😀"));
}

TEST_F(IniFileTest, SavingKeepsThePermissionsAndARefusedWriteLeavesTheOldFileWhole) {
  WriteBytes("[Prop]\nColor=4\n");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a save that
  // made the file anew without carrying its mode over would be noticed.
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
  TIniFile file(Path());
  file.WriteString(QStringLiteral("Prop"), QStringLiteral("Color"), QStringLiteral("2"));
  file.Save();
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A folder that does not exist refuses the write.
  TIniFile elsewhere(dir.filePath(QStringLiteral("missing/temirio.ini")));
  // Neither opening a path in a missing folder nor writing a key throws; the error comes from
  // Save, which is why only that call is in the try block.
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

TEST_F(IniFileTest, AValueThatWouldMakeMoreThanOneLineIsRefusedByName) {
  const QByteArray before = "[Prop]\nSavePath=/home/u\n";
  // Written as it stands, the first value would end its line and add a [HotKey] section with a
  // shortcut of its own. The last one needs its length of 5, or the string would end at the NUL.
  const QString values[] = {
      QStringLiteral("shot\n[HotKey]\nDeskCapt=Alt+F4"),
      QStringLiteral("shot\r"),
      QString::fromUtf8("sh\0ot", 5),
  };
  for (const QString& value : values) {
    // The end of each round saves another SavePath, so the file is set back before the next value.
    WriteBytes(before);
    TIniFile file(Path());
    try {
      file.WriteString(QStringLiteral("Prop"), QStringLiteral("SaveFileName"), value);
      ADD_FAILURE() << "no error for " << value.toStdString();
    } catch (const Exception& error) {
      // The message names the key and the file but does not repeat the refused value.
      EXPECT_EQ(error.Message(),
                QStringLiteral("SaveFileName の値に改行または NUL 文字が含まれているため、%1 に書き込めません")
                    .arg(Path()));
    }
    // The refused value left nothing behind: a later save writes only what was accepted.
    file.WriteString(QStringLiteral("Prop"), QStringLiteral("SavePath"), QStringLiteral("/home/v"));
    file.Save();
    EXPECT_EQ(ReadBytes(), "[Prop]\nSavePath=/home/v\n");
  }
}

// The keys a test looks at before and after a save: the settings keys and a few of a user's own.
const std::pair<const char*, const char*> kProbes[] = {
    {"HotKey", "DeskCapt"},      {"HotKey", "ActiveWindow"}, {"HotKey", "ActiveClientWindow"},
    {"HotKey", "Delay"},         {"HotKey", "Sequence"},     {"Prop", "SaveType"},
    {"Prop", "SaveFileName"},    {"Prop", "SavePath"},       {"Prop", "WaveFile"},
    {"Prop", "DelayTime"},       {"Prop", "Print"},          {"Prop", "ICON"},
    {"Prop", "Color"},           {"Operate", "Mouse"},       {"Prop", "Other"},
    {"Notes", "Other"},
};

// Every probe's value, one per line, control characters shown as \u escapes so that a failure
// reads well; a missing key shows as "-".
std::string ReadProbes(const TIniFile& file) {
  QString values;
  for (const auto& [section, key] : kProbes) {
    // The optional keeps a missing key ("-") apart from an empty one, which shows as nothing after
    // the blank.
    const std::optional<QString> value =
        file.ReadString(QString::fromLatin1(section), QString::fromLatin1(key));
    values += QStringLiteral("%1/%2 ").arg(QLatin1String(section), QLatin1String(key));
    if (!value) values += '-';
    for (const QChar c : value.value_or(QString())) {
      values += c.unicode() < 0x20 || c.unicode() == 0xFEFF
                    ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'))
                    : QString(c);
    }
    values += '\n';
  }
  return values.toStdString();
}

std::string Probe(const char* section, const char* key, const QString& value) {
  // Must give exactly the line that ReadProbes gives for this key, as it is spliced into that
  // text. The value is not escaped here, so a case's value must be free of control characters and
  // marks.
  return QStringLiteral("%1/%2 %3\n").arg(QLatin1String(section), QLatin1String(key), value)
      .toStdString();
}

// Read, write one key, save, read: no other key changes its value, the written one reads back
// exactly, and the same write saved again gives the same bytes (the file is read the same way
// from one save to the next).
TEST_F(IniFileTest, ASaveChangesNoKeyItDidNotWriteAndAWrittenKeyReadsBackAsWritten) {
  // CP932 bytes that are valid UTF-8 too: "<E3 81 A2>" is a kanji and a half-width kana in
  // CP932 and "ぢ" in UTF-8. Where a write takes away the only bytes that are not valid UTF-8,
  // the file can only stay readable the same way as UTF-8 as a whole.
  const QByteArray cp932 = "[Prop]\r\nOther=\xe3\x81\xa2\r\nSaveFileName=\x89\xe6\x91\x9c\r\n";
  // The hardest case is ﾃｽﾄｱ: its CP932 bytes C3 BD C4 B1 are also valid UTF-8 (ý and ı). Put in
  // place of the only line that was not UTF-8, they would make the whole file valid UTF-8, and the
  // next read would show other text for both keys. The cases with an unterminated last line check
  // that an added line does not run into it.
  const struct {
    const char* name;
    QByteArray before;
    const char* section;
    // Section and key must be one of the pairs in kProbes, or the search for their line below
    // fails.
    const char* key;
    QString value;
  } cases[] = {
      {"unterminated last line ending in CR CR", "[Prop]\nSaveType=BMP\r\r", "Prop", "Color",
       QStringLiteral("4")},
      {"unterminated last line, a new section after it", "[Prop]\nSaveType=BMP\r\r", "Operate",
       "Mouse", QStringLiteral("1")},
      {"three byte-order marks before a section",
       "\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf[HotKey]\nDeskCapt=Ctrl+A\n[Prop]\nColor=1\n", "Prop",
       "Color", QStringLiteral("2")},
      {"two byte-order marks before a section",
       "\xef\xbb\xbf\xef\xbb\xbf[HotKey]\nDeskCapt=Ctrl+A\n", "Prop", "Color", QStringLiteral("2")},
      {"CP932 file, its only non-UTF-8 line replaced by ASCII", cp932, "Prop", "SaveFileName",
       QStringLiteral("shot")},
      {"CP932 file, a Japanese value whose CP932 bytes are valid UTF-8", cp932, "Prop",
       "SaveFileName", QStringLiteral("ﾃｽﾄｱ")},
      {"CP932 file, a Japanese value", cp932, "Prop", "SaveFileName", QStringLiteral("写真")},
      {"CP932 file, a value CP932 cannot hold", cp932, "Prop", "SaveFileName",
       QStringLiteral("😀")},
      {"Latin-1 file, its only non-UTF-8 line replaced",
       "[Prop]\nOther=\xc3\xa9\nSaveFileName=caf\xe9\n", "Prop", "SaveFileName",
       QStringLiteral("cafe")},
      {"Latin-1 file, a Japanese value", "[Notes]\nOther=caf\xe9\n", "Prop", "SavePath",
       QStringLiteral("/home/写真")},
      {"a NUL byte in another line", QByteArray("[Prop]\nOther=a\0b\n", 16), "Prop", "Color",
       QStringLiteral("1")},
      {"mixed line ends and a mark", "\xef\xbb\xbf[Prop]\nColor=1\r\nOther=x\n", "Prop", "Color",
       QStringLiteral("2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString section = QString::fromLatin1(c.section);
    const QString key = QString::fromLatin1(c.key);
    WriteBytes(c.before);
    // The written key's line is what changes; every other probe reads as before.
    std::string expected = ReadProbes(TIniFile(Path()));
    // The blank after the key is part of the search text, so a longer key that starts the same is
    // not found instead.
    const std::string line = QStringLiteral("%1/%2 ").arg(section, key).toStdString();
    const std::size_t at = expected.find(line);
    ASSERT_NE(at, std::string::npos);
    // Swaps one whole line, its LF included: "Prop/Color 1" becomes "Prop/Color 2" and the lines
    // around it stay.
    expected.replace(at, expected.find('\n', at) + 1 - at, Probe(c.section, c.key, c.value));

    QByteArray saved;
    // The second round opens the file that the first one saved, so a save that changed how the
    // file is decoded shows up either in the probes or in the bytes.
    for (int round = 0; round < 2; ++round) {
      TIniFile file(Path());
      file.WriteString(section, key, c.value);
      file.Save();
      EXPECT_EQ(ReadProbes(TIniFile(Path())), expected) << "round " << round;
      // Only now does `saved` hold the bytes of an earlier round.
      if (round == 1) {
        EXPECT_EQ(Shown(ReadBytes()), Shown(saved));
      }
      saved = ReadBytes();
    }
  }
}

// Lines a save does not replace keep their bytes: marks, line ends and their encoding.
TEST_F(IniFileTest, ASaveKeepsTheBytesOfEveryLineItDoesNotReplace) {
  // Unlike the probes, these cases fix the exact bytes, which a save that decoded and encoded the
  // whole file could change. ED 40, for one, is a character that CP932 also holds as FA 5C, and
  // encoders commonly choose the latter. A replaced line keeps its own line end, even none at all;
  // a line added after an unterminated one first gives that one its LF.
  const struct {
    const char* name;
    QByteArray before;
    QByteArray after;  // with Prop/Color written as 2
  } cases[] = {
      {"UTF-8 byte-order mark", "\xef\xbb\xbf[Prop]\r\nColor=1\r\n",
       "\xef\xbb\xbf[Prop]\r\nColor=2\r\n"},
      {"three byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf[HotKey]\nDeskCapt=Ctrl+A\n",
       "\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf[HotKey]\nDeskCapt=Ctrl+A\n[Prop]\nColor=2\n"},
      {"Latin-1 comment", "; caf\xe9\n[Prop]\nColor=1\n", "; caf\xe9\n[Prop]\nColor=2\n"},
      {"CP932 NEC-selected IBM character", "[Prop]\r\nOther=\xed\x40\r\nColor=1\r\n",
       "[Prop]\r\nOther=\xed\x40\r\nColor=2\r\n"},
      {"mixed line ends", "[Prop]\nOther=x\r\nColor=1\n", "[Prop]\nOther=x\r\nColor=2\n"},
      {"CP932 bytes that are valid UTF-8 too",
       "[Prop]\r\nOther=\xe3\x81\xa2\r\nSaveFileName=\x89\xe6\x91\x9c\r\nColor=1\r\n",
       "[Prop]\r\nOther=\xe3\x81\xa2\r\nSaveFileName=\x89\xe6\x91\x9c\r\nColor=2\r\n"},
      {"unterminated last line", "[Prop]\nOther=x", "[Prop]\nOther=x\nColor=2\n"},
      {"unterminated last line replaced", "[Prop]\nColor=1", "[Prop]\nColor=2"},
      {"unterminated last line ending in CR", "[Prop]\nOther=x\r\r",
       "[Prop]\nOther=x\r\r\nColor=2\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(c.before);
    TIniFile file(Path());
    file.WriteString(QStringLiteral("Prop"), QStringLiteral("Color"), QStringLiteral("2"));
    file.Save();
    EXPECT_EQ(Shown(ReadBytes()), Shown(c.after)) << c.name;
  }
}

TEST(ParseProfileInteger, FollowsTheProfileRules) {
  // Hexadecimal is marked by 0x, 0X or $, and may fill all 32 bits, the top one being the sign:
  // $FFFFFFFF is -1. Decimal has to fit the signed range, so 2147483648 gives no value, as do nine
  // hexadecimal digits. The whole text must be a number: "12abc" is not read as 12, and a bare
  // prefix is not 0.
  const struct {
    const char* text;
    // Written as {} in the table where the text is refused, which keeps a refusal apart from a
    // real 0.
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
