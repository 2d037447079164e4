#pragma once

#include "TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace temirio {

// A text file as its lines. Each line keeps the bytes it was read from, its line end included,
// until it is replaced, so that the file written back differs only in the lines replaced or
// inserted; only those are encoded. A UTF-8 byte-order mark at the very start is the encoding's
// mark and stays; anything after it, another mark included, is content.
class TTextLines {
 public:
  TTextLines() = default;
  explicit TTextLines(const QByteArray& bytes);

  qsizetype Size() const { return static_cast<qsizetype>(lines_.size()); }
  const QString& Text(qsizetype index) const {
    return lines_[static_cast<std::size_t>(index)].text;
  }

  // The text must hold no line feed; a replaced line keeps its line end.
  void Replace(qsizetype index, const QString& text);
  // Inserts before `index` (Size() appends), ending the line with the file's line end.
  void Insert(qsizetype index, const QString& text);

  // The file's bytes, which read back as the same lines. The lines keep the file's encoding
  // unless it cannot hold a text written, or unless a line written took away the only bytes that
  // told the encoding and another line would then read differently: the whole file then becomes
  // UTF-8, every line keeping its text. nullopt for a text that no encoding can hold.
  std::optional<QByteArray> Bytes() const;

 private:
  struct Line {
    QString text;
    std::optional<QByteArray> bytes;  // as read, without the line end; nullopt once replaced
    QByteArray end;                   // "\n", "\r\n", or on the last line "\r" or nothing
  };

  std::optional<QByteArray> Encoded(TTextEncoding encoding, bool mark, bool keepBytes) const;
  bool ReadsBackAsTheseLines(const QByteArray& bytes) const;

  TTextEncoding encoding_ = TTextEncoding::Utf8;
  bool mark_ = false;
  QByteArray lineEnd_ = "\n";  // of inserted lines: CR LF when the file has any, else LF
  std::vector<Line> lines_;
};

}  // namespace temirio
