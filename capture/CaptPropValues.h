#pragma once

#include "CaptureSettings.h"
#include "ShortCut.h"

#include <QString>
#include <array>
#include <cstdint>

namespace temirio {

// What the settings dialog's controls hold, one field for each control that carries a setting:
// the value the main window applies, read without the widgets.
struct TCaptPropValues {
  std::array<TShortCut, kHotKeyCount> HotKeys{};  // HotKey1 .. HotKey5, 0 for an empty edit
  int MouseIndex = -1;       // RadioGroup1: 0 the right button pauses, 1 the left; -1 none
  int SaveTypeIndex = -1;    // SaveItem: 0 BMP, 1 JPEG; -1 none
  bool SameFolder = false;   // RadioButton1 "アプリと同じフォルダ"
  bool OtherFolder = false;  // RadioButton2 "その他のフォルダ"
  QString Folder;            // Edit2, as typed
  QString SaveFileName;      // Edit1
  std::int32_t DelayTime = 0;  // SpinEdit1
  QString WaveFile;          // Edit3
  bool Print = false;        // CheckBox1
  bool ICON = false;         // CheckBox2
  std::int32_t ColorIndex = -1;  // ComboBox1, -1 with nothing chosen

  friend bool operator==(const TCaptPropValues&, const TCaptPropValues&) = default;
};

// What the checks of "&OK" and "更新(&R)" ask of the file system, answered by the caller.
struct TCaptPropPaths {
  bool WaveFileExists = false;  // WaveFile names a file, not a folder
  bool FolderExists = false;    // Folder names a folder
};

// What "&OK" and "更新(&R)" do with the values before anything is applied: apply them, refuse
// them with a message (the dialog stays open, nothing applied), or ask whether to make the
// missing folder first (anything but OK refuses).
struct TCaptPropCheck {
  enum class TVerdict { Apply, Refuse, AskToCreateFolder };
  TVerdict Verdict = TVerdict::Apply;
  QString Text;  // the message of a refusal, or the question

  friend bool operator==(const TCaptPropCheck&, const TCaptPropCheck&) = default;
};

// The checks in their order: a line break or NUL in a text that becomes a line of the settings
// file, a sound file that is named but missing, a chosen other folder that is missing.
TCaptPropCheck CheckCaptPropValues(const TCaptPropValues& values, const TCaptPropPaths& paths);

// `settings` with the values applied by each control's rule: the hotkey texts, Mouse, SaveType,
// SavePath, SaveFileName, DelayTime, WaveFile (only when it names an existing file, which
// `waveFileExists` tells), Print, ICON, Color. An index outside its control's items, or no
// folder button chosen, leaves its field as it was.
TCaptureSettings AppliedCaptPropValues(TCaptureSettings settings, const TCaptPropValues& values,
                                       bool waveFileExists);

}  // namespace temirio
