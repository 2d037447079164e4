#include "IniFile.h"

#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace temirio {
namespace {

constexpr qsizetype kMaxValueLength = 2047;

// Converts between encodings with iconv; nullopt when the text has no form in the target.
std::optional<QByteArray> Iconv(const QByteArray& bytes, const char* from, const char* to) {
  iconv_t handle = iconv_open(to, from);
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, int (*)(iconv_t)> owner(handle, iconv_close);
  QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
  char* in = const_cast<char*>(bytes.constData());
  std::size_t inLeft = static_cast<std::size_t>(bytes.size());
  std::size_t done = 0;
  while (inLeft > 0) {
    char* outPtr = out.data() + done;
    std::size_t outLeft = static_cast<std::size_t>(out.size()) - done;
    const std::size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
    done = static_cast<std::size_t>(outPtr - out.data());
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno != E2BIG) return std::nullopt;
    out.resize(out.size() * 2);
  }
  out.resize(static_cast<qsizetype>(done));
  return out;
}

std::optional<QString> DecodeUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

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
  return TrimBlanks(QStringView(trimmed).mid(1, close - 1));
}

// The key of a value line "key=value", or nullopt for comments and lines without "=".
std::optional<QString> KeyName(const QString& line) {
  const QString trimmed = TrimBlanks(line);
  if (trimmed.startsWith(';') || trimmed.startsWith('[')) return std::nullopt;
  const qsizetype equals = trimmed.indexOf('=');
  if (equals < 0) return std::nullopt;
  return TrimBlanks(QStringView(trimmed).left(equals));
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {
  QFile file(fileName_);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  QString text;
  if (std::optional<QString> utf8 = DecodeUtf8(bytes)) {
    text = *utf8;
  } else if (std::optional<QByteArray> converted = Iconv(bytes, "CP932", "UTF-8")) {
    text = QString::fromUtf8(*converted);
    cp932_ = true;
  } else {
    text = QString::fromLatin1(bytes);  // neither: keep every byte, read what can be read
  }
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  if (text.contains(QStringLiteral("\r\n"))) lineEnd_ = QStringLiteral("\r\n");
  lines_ = text.split('\n');
  for (QString& line : lines_) {
    if (line.endsWith('\r')) line.chop(1);
  }
  // A final line end leaves one empty piece behind; Save() writes it back as that line end.
  if (!lines_.isEmpty() && lines_.back().isEmpty()) lines_.removeLast();
}

std::optional<QString> TIniFile::ReadString(const QString& section, const QString& key) const {
  bool inSection = false;
  for (const QString& line : lines_) {
    if (std::optional<QString> name = SectionName(line)) {
      // Only the first section of a name counts, as with the profile functions.
      if (inSection) return std::nullopt;
      inSection = SameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    const std::optional<QString> name = KeyName(line);
    if (!name || !SameName(*name, key)) continue;
    QString value = TrimBlanks(QStringView(line).mid(line.indexOf('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.mid(1, value.size() - 2);
    }
    return value.left(kMaxValueLength);
  }
  return std::nullopt;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString newLine = key + '=' + value;
  qsizetype sectionLine = -1;
  qsizetype lastInSection = -1;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (std::optional<QString> name = SectionName(lines_[i])) {
      if (sectionLine >= 0) break;
      if (SameName(*name, section)) sectionLine = lastInSection = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (std::optional<QString> name = KeyName(lines_[i])) {
      if (SameName(*name, key)) {
        lines_[i] = newLine;
        return;
      }
      lastInSection = i;
    } else if (!TrimBlanks(lines_[i]).isEmpty()) {
      lastInSection = i;
    }
  }
  if (sectionLine >= 0) {
    lines_.insert(lastInSection + 1, newLine);
    return;
  }
  lines_.append('[' + section + ']');
  lines_.append(newLine);
}

void TIniFile::Save() const {
  const auto refused = [&] {
    return Exception(QStringLiteral("%1 に書き込めません").arg(QFileInfo(fileName_).absoluteFilePath()));
  };
  QString text;
  for (const QString& line : lines_) text += line + lineEnd_;
  QByteArray bytes = text.toUtf8();
  if (cp932_) {
    // A text that CP932 cannot hold turns the whole file into UTF-8 rather than losing it.
    if (std::optional<QByteArray> converted = Iconv(bytes, "UTF-8", "CP932")) bytes = *converted;
  }
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly)) throw refused();
  if (file.write(bytes) != bytes.size() || !file.commit()) throw refused();
}

std::optional<std::int32_t> ParseProfileInteger(const QString& text) {
  QStringView digits = text;
  int base = 10;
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
  const std::int32_t value = digits.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace temirio
