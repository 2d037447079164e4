// The settings dialog's apply rules over plain values, without the dialog.
#include "CaptPropValues.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace temirio {
namespace {

using TVerdict = TCaptPropCheck::TVerdict;

const QString kMissingSound = QStringLiteral("指定された音楽ファイルは存在しません。");
const QString kCreateFolder = QStringLiteral("指定されたフォルダは存在しません。作成しますか？");
// The message for a field holding a LF, CR or NUL; one text serves all three, with the field's
// label put in front.
QString LineBreakIn(const char* field) {
  return QStringLiteral("%1に改行文字または NUL 文字が含まれているため、設定できません。").arg(QString::fromUtf8(field));
}

// Values that pass every check: a sound file and another folder that both exist.
TCaptPropValues Passing() {
  // No file is touched: whether the sound file and the folder exist is told to the check
  // separately, through TCaptPropPaths.
  TCaptPropValues values;
  values.SaveFileName = QStringLiteral("shot");
  values.OtherFolder = true;
  values.Folder = QStringLiteral("/shots");
  values.WaveFile = QStringLiteral("/sounds/click.wav");
  return values;
}

// Pins the order of the checks: forbidden characters come first, then a missing sound file, then a
// missing folder. The first two refuse, while the last only asks. The folder counts only when
// OtherFolder is chosen, and an empty sound file name is not taken as missing.
TEST(CaptPropValues, TheChecksRefuseAskOrApplyInTheirOrder) {
  const struct {
    const char* name;
    std::function<void(TCaptPropValues&)> change;
    // The first flag tells whether the sound file exists, the second whether the folder does.
    TCaptPropPaths paths;
    TCaptPropCheck expected;
  } cases[] = {
      {"all there", [](TCaptPropValues&) {}, {true, true}, {TVerdict::Apply, {}}},
      {"no sound file named", [](TCaptPropValues& v) { v.WaveFile.clear(); }, {false, true},
       {TVerdict::Apply, {}}},
      {"a missing sound file", [](TCaptPropValues&) {}, {false, true}, {TVerdict::Refuse, kMissingSound}},
      {"a missing folder", [](TCaptPropValues&) {}, {true, false}, {TVerdict::AskToCreateFolder, kCreateFolder}},
      {"an empty folder is asked about too", [](TCaptPropValues& v) { v.Folder.clear(); }, {true, false},
       {TVerdict::AskToCreateFolder, kCreateFolder}},
      {"the sound file before the folder", [](TCaptPropValues&) {}, {false, false},
       {TVerdict::Refuse, kMissingSound}},
      {"a missing folder not chosen", [](TCaptPropValues& v) { v.OtherFolder = false; v.SameFolder = true; },
       {true, false}, {TVerdict::Apply, {}}},
      {"a LF in the name", [](TCaptPropValues& v) { v.SaveFileName += u'\n'; }, {true, true},
       {TVerdict::Refuse, LineBreakIn("保存ファイル名")}},
      {"a CR in the folder", [](TCaptPropValues& v) { v.Folder += u'\r'; }, {true, true},
       {TVerdict::Refuse, LineBreakIn("保存フォルダ名")}},
      {"a CR in a folder not chosen", [](TCaptPropValues& v) { v.Folder += u'\r'; v.OtherFolder = false; },
       {true, true}, {TVerdict::Apply, {}}},
      {"a NUL in the sound file", [](TCaptPropValues& v) { v.WaveFile += QChar(u'\0'); }, {true, true},
       {TVerdict::Refuse, LineBreakIn("音楽ファイル名")}},
      {"line breaks before a missing file or folder", [](TCaptPropValues& v) { v.WaveFile += u'\n'; },
       {false, false}, {TVerdict::Refuse, LineBreakIn("音楽ファイル名")}},
      {"the name's line break first", [](TCaptPropValues& v) {
         // With both fields broken, the text shows which is checked first: the file name is
         // reported, not the folder.
         v.SaveFileName += u'\n';
         v.Folder += u'\n';
       }, {true, true}, {TVerdict::Refuse, LineBreakIn("保存ファイル名")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one case's change cannot leak into the next.
    TCaptPropValues values = Passing();
    c.change(values);
    const TCaptPropCheck check = CheckCaptPropValues(values, c.paths);
    EXPECT_EQ(check.Verdict, c.expected.Verdict);
    EXPECT_EQ(check.Text, c.expected.Text);
  }
}

// Shows three kinds of field. Hotkeys, file name, delay and colour are overwritten even by blank
// values; mouse, file type and folder change only when something is chosen; the sound file changes
// only when the new one exists.
TEST(CaptPropValues, ApplyingCopiesEachValueByItsRule) {
  TCaptureSettings stored;
  // Distinctive values, so that a field left alone can be told from one that was cleared or
  // replaced.
  stored.DeskCapt = QStringLiteral("Ctrl+Alt+A");
  stored.Sequence = QStringLiteral("Ctrl+Alt+S");
  stored.Mouse = true;
  stored.SaveType = TSaveType::JPG;
  stored.SavePath = QStringLiteral("/stored");
  stored.WaveFile = QStringLiteral("stored.wav");
  stored.SaveFileName = QStringLiteral("stored");
  stored.DelayTime = 150;
  stored.Color = 7;
  // Hands the function back unchanged; the cases use it to mark the edit that turns the stored
  // record into the expected one.
  const auto setting = [](std::function<void(TCaptureSettings&)> change) { return change; };
  const struct {
    const char* name;
    std::function<void(TCaptPropValues&)> enter;
    bool waveFileExists;
    std::function<void(TCaptureSettings&)> expect;
  } cases[] = {
      {"nothing chosen leaves the chosen fields", [](TCaptPropValues&) {}, false, setting([](TCaptureSettings& s) {
         // Mouse, SaveType, SavePath and WaveFile are missing from this list because they must
         // keep their stored values.
         s.DeskCapt.clear();
         s.Sequence.clear();
         s.SaveFileName.clear();
         s.DelayTime = 0;
         s.Color = -1;
       })},
      {"each field from its control", [](TCaptPropValues& v) {
         // The high byte holds the modifiers and the low byte the key: 0xC041 is Ctrl+Alt+A and
         // 0x6070 is Shift+Ctrl+F1. A 0 gives an empty text. The first entry goes to DeskCapt, the
         // third to ActiveClientWindow and the fifth to Sequence.
         v.HotKeys = {0xC041, 0, 0x6070, 0, 0xC053};
         v.MouseIndex = 0;
         v.SaveTypeIndex = 0;
         v.OtherFolder = true;
         // The spaces and the relative path must arrive as typed, neither trimmed nor resolved.
         v.Folder = QStringLiteral(" rel/typed ");
         v.SaveFileName = QStringLiteral("new");
         v.DelayTime = 7;
         v.WaveFile = QStringLiteral("new.wav");
         v.Print = true;
         v.ICON = true;
         v.ColorIndex = 2;
       }, true, setting([](TCaptureSettings& s) {
         // DeskCapt and Sequence are not listed, as 0xC041 and 0xC053 turn into the very texts
         // already stored.
         s.ActiveClientWindow = QStringLiteral("Shift+Ctrl+F1");
         s.Mouse = false;
         s.SaveType = TSaveType::BMP;
         s.SavePath = QStringLiteral(" rel/typed ");
         s.SaveFileName = QStringLiteral("new");
         s.DelayTime = 7;
         s.WaveFile = QStringLiteral("new.wav");
         s.Print = true;
         s.ICON = true;
         s.Color = 2;
       })},
      {"the program's folder, a sound file that is not there", [](TCaptPropValues& v) {
         v.HotKeys = {0xC041, 0, 0, 0, 0xC053};
         v.MouseIndex = 1;
         v.SaveTypeIndex = 1;
         // SameFolder is stored as an empty SavePath, whatever text the folder edit still holds.
         v.SameFolder = true;
         v.Folder = QStringLiteral("/kept/in/the/edit");
         v.SaveFileName = QStringLiteral("stored");
         v.DelayTime = 100;
         v.WaveFile = QStringLiteral("missing.wav");
         v.ColorIndex = 7;
       }, false, setting([](TCaptureSettings& s) {
         // Only two fields differ from the stored record: the missing sound file leaves
         // "stored.wav" in place, and index 1 means a true Mouse and JPG, both stored already.
         s.SavePath.clear();
         s.DelayTime = 100;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCaptPropValues values;
    c.enter(values);
    // Starting from the stored record and comparing it whole also catches a change to a field that
    // the case does not mention.
    TCaptureSettings expected = stored;
    c.expect(expected);
    EXPECT_EQ(AppliedCaptPropValues(stored, values, c.waveFileExists), expected);
  }
}

}  // namespace
}  // namespace temirio
