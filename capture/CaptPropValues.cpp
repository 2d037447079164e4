/*
 * Judges the settings dialog's values and then merges them into capture settings, with the caller
 * supplying what exists on disk. The check stops at its first objection. Applying does not look
 * for line breaks, so the check has to run first.
 */
#include "CaptPropValues.h"

#include "IniFile.h"

namespace temirio {

TCaptPropCheck CheckCaptPropValues(const TCaptPropValues& values, const TCaptPropPaths& paths) {
  using TVerdict = TCaptPropCheck::TVerdict;
  // A value is one line of the settings file: a line break or NUL would add lines to it. The
  // folder's text counts only where it is used.
  const std::array<std::pair<const char16_t*, bool>, 3> oneLine{{
      {u"保存ファイル名", HoldsLineBreakOrNul(values.SaveFileName)},
      {u"保存フォルダ名", values.OtherFolder && HoldsLineBreakOrNul(values.Folder)},
      {u"音楽ファイル名", HoldsLineBreakOrNul(values.WaveFile)},
  }};
  // Array order decides the message: with breaks in both the file name and the sound name, only
  // the file name is reported.
  for (const auto& [field, refused] : oneLine) {
    if (refused) {
      return {TVerdict::Refuse,
              QStringLiteral("%1に改行文字または NUL 文字が含まれているため、設定できません。")
                  .arg(QString::fromUtf16(field))};
    }
  }
  if (!values.WaveFile.isEmpty() && !paths.WaveFileExists) {
    return {TVerdict::Refuse, QStringLiteral("指定された音楽ファイルは存在しません。")};
  }
  // Asked last, so that no folder is offered for creation while another value would be refused.
  if (values.OtherFolder && !paths.FolderExists) {
    return {TVerdict::AskToCreateFolder, QStringLiteral("指定されたフォルダは存在しません。作成しますか？")};
  }
  return {};
}

TCaptureSettings AppliedCaptPropValues(TCaptureSettings settings, const TCaptPropValues& values,
                                       bool waveFileExists) {
  // HotKeyText counts from 1, the array from 0: index 1 takes HotKeys[0].
  for (int index = 1; index <= kHotKeyCount; ++index) {
    HotKeyText(settings, index) = FormatShortCut(values.HotKeys[index - 1]);
  }
  switch (values.MouseIndex) {
    case 0: settings.Mouse = false; break;
    case 1: settings.Mouse = true; break;
    default: break;
  }
  switch (values.SaveTypeIndex) {
    case 0: settings.SaveType = TSaveType::BMP; break;
    case 1: settings.SaveType = TSaveType::JPG; break;
    default: break;
  }
  // An empty path makes CaptureFileBase return the bare file name; SameFolder wins if both flags
  // are set.
  if (values.SameFolder) {
    settings.SavePath.clear();
  } else if (values.OtherFolder) {
    settings.SavePath = values.Folder;
  }
  settings.SaveFileName = values.SaveFileName;
  settings.DelayTime = values.DelayTime;
  if (waveFileExists) settings.WaveFile = values.WaveFile;
  settings.Print = values.Print;
  settings.ICON = values.ICON;
  settings.Color = values.ColorIndex;
  return settings;
}

}  // namespace temirio
