#pragma once

#include <QString>
#include <cstdint>

namespace temirio {

class TIniFile;

enum class TSaveType : std::uint8_t { BMP = 0, JPG = 1 };

// The user's settings, one field per key of the settings file. Without a settings file every
// field is zero, empty or false; the read defaults apply only to keys missing from a file that
// exists.
struct TCaptureSettings {
  TSaveType SaveType = TSaveType::BMP;
  bool Mouse = false;
  bool Print = false;
  bool ICON = false;
  QString DeskCapt;
  QString ActiveWindow;
  QString ActiveClientWindow;
  QString Delay;
  QString Sequence;
  QString SavePath;
  QString WaveFile;
  QString SaveFileName;
  std::int32_t DelayTime = 0;
  std::int32_t Color = 0;

  friend bool operator==(const TCaptureSettings&, const TCaptureSettings&) = default;
};

// The hotkey texts by hotkey index 1 to 5: DeskCapt, ActiveWindow, ActiveClientWindow, Delay,
// Sequence, with their keys of section "HotKey".
inline constexpr int kHotKeyCount = 5;
QString& HotKeyText(TCaptureSettings& settings, int index);
const QString& HotKeyText(const TCaptureSettings& settings, int index);
const char* HotKeyName(int index);
// The hotkey as the settings dialog titles it: "デスクトップ" and so on.
QString HotKeyTitle(int index);

// Reads the hotkey text of `index` (1 to 5) into its field.
void ReadHotKeyText(const TIniFile& file, TCaptureSettings& settings, int index);
// Reads the keys of sections "Prop" and "Operate" into their fields, in the order SaveFileName,
// SaveType, WaveFile, DelayTime, Color, SavePath, Print, ICON, Mouse.
void ReadOptions(const TIniFile& file, TCaptureSettings& settings);
// Writes all fourteen keys: the five hotkey texts, then SaveType, SaveFileName, SavePath,
// WaveFile, DelayTime, Print, ICON, Color, Mouse.
void WriteSettings(TIniFile& file, const TCaptureSettings& settings);

// The settings file of an executable: its path with the extension (the file name from its last
// "." on) replaced by ".ini", or ".ini" appended to a name without ".".
QString SettingsFileName(const QString& executablePath);

}  // namespace temirio
