/*
 * Edits an INI file as a list of lines in memory and parses integers out of its values. The
 * constructor loads the lines; ReadString and WriteString scan them from the top with the same
 * helpers for headers and keys, so both settle on the same entry: the first matching key in the
 * first matching section. WriteString changes only the lines in memory, and nothing reaches the
 * disk until Save turns them into bytes and replaces the file.
 */
#include "IniFile.h"

#include "Exception.h"
#include "FileReplacement.h"
#include "InPlaceRewrite.h"
#include "RegularFile.h"

#include <QFileInfo>

namespace temirio {
namespace {

// Counted in UTF-16 units, after blanks and quotation marks are gone; it limits reading only.
constexpr qsizetype kMaxValueLength = 2047;

bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

QString TrimBlanks(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.mid(begin, end - begin).toString();
}

// The section named by a line "[name]", or nullopt for any other line.
std::optional<QString> SectionName(const QString& line) {
  const QString trimmed = TrimBlanks(line);
  if (!trimmed.startsWith('[')) return std::nullopt;
  const qsizetype close = trimmed.indexOf(']');
  if (close < 0) return std::nullopt;
  // Whatever follows the first "]" is ignored: "[ main ] x" has close at 7, so the six characters
  // between the brackets are trimmed to "main".
  return TrimBlanks(QStringView(trimmed).mid(1, close - 1));
}

// The key of a value line "key=value", or nullopt for comments and lines without "=".
std::optional<QString> KeyName(const QString& line) {
  const QString trimmed = TrimBlanks(line);
  if (trimmed.startsWith(';') || trimmed.startsWith('[')) return std::nullopt;
  const qsizetype equals = trimmed.indexOf('=');
  if (equals < 0) return std::nullopt;
  // A line such as "=5" gives an empty key, not nullopt.
  return TrimBlanks(QStringView(trimmed).left(equals));
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// lines_ is read through fileName_, so fileName_ must stay declared before it in the class.
TIniFile::TIniFile(QString fileName)
    : fileName_(std::move(fileName)), lines_(SettledContents(ReadRegularFile(fileName_))) {}

std::optional<QString> TIniFile::ReadString(const QString& section, const QString& key) const {
  bool inSection = false;
  for (qsizetype i = 0; i < lines_.Size(); ++i) {
    const QString& line = lines_.Text(i);
    if (std::optional<QString> name = SectionName(line)) {
      // Only the first section of a name counts, as with the profile functions.
      if (inSection) return std::nullopt;
      inSection = SameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    const std::optional<QString> name = KeyName(line);
    if (!name || !SameName(*name, key)) continue;
    // The first "=" is the one KeyName split at, so "a = b=c" reads as "b=c".
    QString value = TrimBlanks(QStringView(line).mid(line.indexOf('=') + 1));
    // The length check keeps a lone quotation mark from counting as both ends of a pair. Blanks
    // inside the marks survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.mid(1, value.size() - 2);
    }
    value.truncate(kMaxValueLength);
    // No save can have written it, and no save could write it back: read as if missing.
    if (HoldsLineBreakOrNul(value)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

bool HoldsLineBreakOrNul(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
         text.contains(QChar(u'\0'));
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // All three texts are checked before any line changes, so a refusal leaves lines_ as it was.
  for (const QString* text : {&section, &key, &value}) {
    if (HoldsLineBreakOrNul(*text)) {
      throw Exception(QStringLiteral("%1 の値に改行または NUL 文字が含まれているため、%2 に書き込めません")
                          .arg(key, QFileInfo(fileName_).absoluteFilePath()));
    }
  }
  const QString newLine = key + '=' + value;
  qsizetype sectionLine = -1;
  // The last line of the section that is not blank, comments included. With the header at 0, "a=1"
  // at 1, a blank line at 2 and the next header at 3, a new key goes in at 2, ahead of the blank
  // line.
  qsizetype lastInSection = -1;
  for (qsizetype i = 0; i < lines_.Size(); ++i) {
    const QString& line = lines_.Text(i);
    if (std::optional<QString> name = SectionName(line)) {
      if (sectionLine >= 0) break;
      if (SameName(*name, section)) sectionLine = lastInSection = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (std::optional<QString> name = KeyName(line)) {
      if (SameName(*name, key)) {
        lines_.Replace(i, newLine);
        return;
      }
      lastInSection = i;
    } else if (!TrimBlanks(line).isEmpty()) {
      lastInSection = i;
    }
  }
  if (sectionLine >= 0) {
    lines_.Insert(lastInSection + 1, newLine);
    return;
  }
  lines_.Insert(lines_.Size(), '[' + section + ']');
  // Size() has grown by the header just added, so the key lands below it.
  lines_.Insert(lines_.Size(), newLine);
}

void TIniFile::Save() const {
  const std::optional<QByteArray> bytes = lines_.Bytes();
  if (!bytes) {
    throw Exception(QStringLiteral("%1 に書き込めません").arg(QFileInfo(fileName_).absoluteFilePath()));
  }
  ReplaceFileContents(fileName_, *bytes);
}

std::optional<std::int32_t> ParseProfileInteger(const QString& text) {
  QStringView digits = text;
  int base = 10;
  // A bare "0x" is too short for this branch and fails as a decimal below.
  if (digits.size() > 2 && (digits.startsWith(u"0x") || digits.startsWith(u"0X"))) {
    digits = digits.mid(2);
    base = 16;
  } else if (digits.startsWith('$')) {
    digits = digits.mid(1);
    base = 16;
  }
  if (digits.isEmpty()) return std::nullopt;
  bool ok = false;
  if (base == 16) {
    // Hexadecimal is read as the 32 bits it gives: $FFFFFFFF is -1.
    if (digits.size() > 8 || digits.startsWith('+') || digits.startsWith('-')) return std::nullopt;
    const std::uint32_t value = digits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  // Out-of-range decimals fail instead of wrapping: "2147483648" gives nullopt, while "$80000000"
  // gives -2147483648.
  const std::int32_t value = digits.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace temirio
