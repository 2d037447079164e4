#pragma once

#include "TextLines.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace temirio {

// Whether a text holds CR, LF or NUL, which no line of a settings file can.
bool HoldsLineBreakOrNul(const QString& text);

// An INI file read and written with the semantics of the Windows profile functions: section and
// key names match without regard to case, a read value loses its surrounding blanks and one pair
// of enclosing quotation marks and is cut to 2047 characters, a write replaces the key's line or
// adds it to its section (adding the section at the end when it is missing) and leaves every
// other line as it was, byte for byte.
//
// The file keeps its own encoding (TTextLines): UTF-8, or CP932 when its bytes are not valid
// UTF-8 (a file brought over from a Japanese Windows system), or Latin-1 when they are neither.
// A new file is UTF-8.
class TIniFile {
 public:
  // Reads the file as a save killed at any moment leaves it (SettledContents); a missing file, or
  // a folder, gives an empty one. Throws NotARegularFileMessage for a FIFO, a device, a socket
  // or a loop of links, without waiting on any of them.
  explicit TIniFile(QString fileName);

  const QString& FileName() const { return fileName_; }

  // nullopt when the section or the key is missing, and for a value that holds CR or NUL (a
  // hand-made file), which WriteString would refuse and so would make every later save fail.
  std::optional<QString> ReadString(const QString& section, const QString& key) const;
  // A value is one line: one that holds CR, LF or NUL (HoldsLineBreakOrNul) would add lines of
  // its own to the file, so it is refused with an error naming the key, and nothing is written.
  void WriteString(const QString& section, const QString& key, const QString& value);

  // Replaces the file so that a crash or a full disk leaves either the old or the new file whole
  // (ReplaceFileContents). Throws "%s に書き込めません" with the file's name when refused, and
  // NotARegularFileMessage when the name is not a regular file.
  void Save() const;

 private:
  QString fileName_;
  TTextLines lines_;
};

// Reads an integer by the profile rules: "0x"/"0X" followed by digits, or "$", is hexadecimal;
// anything else a signed decimal; an empty or malformed value gives nullopt.
std::optional<std::int32_t> ParseProfileInteger(const QString& text);

}  // namespace temirio
