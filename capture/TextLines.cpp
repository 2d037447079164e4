#include "TextLines.h"

namespace temirio {
namespace {

const QByteArray kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

TTextLines::TTextLines(const QByteArray& bytes) : encoding_(DetectEncoding(bytes)) {
  mark_ = encoding_ == TTextEncoding::Utf8 && bytes.startsWith(kUtf8Mark);
  const QByteArray body = mark_ ? bytes.mid(kUtf8Mark.size()) : bytes;
  qsizetype begin = 0;
  while (begin < body.size()) {
    const qsizetype feed = body.indexOf('\n', begin);
    qsizetype contentEnd = feed < 0 ? body.size() : feed;
    const qsizetype next = feed < 0 ? body.size() : feed + 1;
    // A CR before the line feed, or at the very end of the file, belongs to the line end.
    if (contentEnd > begin && body[contentEnd - 1] == '\r') --contentEnd;
    Line line;
    line.bytes = body.mid(begin, contentEnd - begin);
    line.end = body.mid(contentEnd, next - contentEnd);
    line.text = DecodeText(*line.bytes, encoding_);
    if (line.end == "\r\n") lineEnd_ = "\r\n";
    lines_.push_back(std::move(line));
    begin = next;
  }
}

void TTextLines::Replace(qsizetype index, const QString& text) {
  Line& line = lines_[static_cast<std::size_t>(index)];
  line.text = text;
  line.bytes.reset();
}

void TTextLines::Insert(qsizetype index, const QString& text) {
  if (index == Size() && !lines_.empty()) {
    // The last line had no line feed: it gets one, and reads as before.
    QByteArray& end = lines_.back().end;
    if (end.isEmpty()) end = lineEnd_;
    else if (end == "\r") end = "\r\n";
  }
  lines_.insert(lines_.begin() + index, Line{text, std::nullopt, lineEnd_});
}

std::optional<QByteArray> TTextLines::Bytes() const {
  if (std::optional<QByteArray> bytes = Encoded(encoding_, mark_, true);
      bytes && ReadsBackAsTheseLines(*bytes)) {
    return bytes;
  }
  // A first line that begins with U+FEFF needs a mark before it, or it would become the mark.
  const bool mark = mark_ || (!lines_.empty() && lines_.front().text.startsWith(QChar(0xFEFF)));
  const bool keepBytes = encoding_ == TTextEncoding::Utf8;
  if (std::optional<QByteArray> bytes = Encoded(TTextEncoding::Utf8, mark, keepBytes);
      bytes && ReadsBackAsTheseLines(*bytes)) {
    return bytes;
  }
  return std::nullopt;
}

std::optional<QByteArray> TTextLines::Encoded(TTextEncoding encoding, bool mark,
                                              bool keepBytes) const {
  QByteArray bytes = mark ? kUtf8Mark : QByteArray();
  for (const Line& line : lines_) {
    if (keepBytes && line.bytes) {
      bytes += *line.bytes;
    } else if (std::optional<QByteArray> encoded = EncodeText(line.text, encoding)) {
      bytes += *encoded;
    } else {
      return std::nullopt;
    }
    bytes += line.end;
  }
  return bytes;
}

bool TTextLines::ReadsBackAsTheseLines(const QByteArray& bytes) const {
  const TTextLines reread(bytes);
  if (reread.lines_.size() != lines_.size()) return false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (reread.lines_[i].text != lines_[i].text) return false;
  }
  return true;
}

}  // namespace temirio
