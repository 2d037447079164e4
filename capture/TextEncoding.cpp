/*
 * Guesses the encoding of a file's bytes and converts between those bytes and QString. Detection
 * is by trial: each strict decoder either accepts the whole input or returns nullopt, and the next
 * is tried. CP932 goes through iconv with UTF-8 as the middle form, while Qt handles UTF-8 and
 * Latin-1 itself.
 */
#include "TextEncoding.h"

#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace temirio {
namespace {

// Converts between encodings with iconv; nullopt when the bytes are not valid in `from` or the
// text has no form in `to`.
std::optional<QByteArray> Iconv(const QByteArray& bytes, const char* from, const char* to) {
  iconv_t handle = iconv_open(to, from);
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const auto close = qScopeGuard([handle] { iconv_close(handle); });
  // Only a first guess: 20 half-width katakana in CP932 get 56 bytes but need 60 in UTF-8, so the
  // loop doubles the buffer to 112 and resumes after the 18 already converted.
  QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
  char* in = const_cast<char*>(bytes.constData());
  std::size_t inLeft = static_cast<std::size_t>(bytes.size());
  std::size_t done = 0;
  while (inLeft > 0) {
    // Worked out anew each round, as the resize below may move the buffer.
    char* outPtr = out.data() + done;
    std::size_t outLeft = static_cast<std::size_t>(out.size()) - done;
    const std::size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
    done = static_cast<std::size_t>(outPtr - out.data());
    if (result != static_cast<std::size_t>(-1)) continue;
    // An invalid or cut-off sequence rejects the whole input; only a full buffer is worth another
    // round.
    if (errno != E2BIG) return std::nullopt;
    out.resize(out.size() * 2);
  }
  out.resize(static_cast<qsizetype>(done));
  return out;
}

std::optional<QString> DecodeUtf8(const QByteArray& bytes) {
  // The mark, if any, was taken off by the caller: one that is left is a character.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace

TTextEncoding DetectEncoding(const QByteArray& bytes) {
  // Tests for a result, not for text: empty input counts as UTF-8, as does plain ASCII.
  if (DecodeUtf8(bytes)) return TTextEncoding::Utf8;
  if (Iconv(bytes, "CP932", "UTF-8")) return TTextEncoding::Cp932;
  return TTextEncoding::Latin1;
}

QString DecodeText(const QByteArray& bytes, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::Utf8:
      if (std::optional<QString> text = DecodeUtf8(bytes)) return *text;
      return QString::fromUtf8(bytes);
    case TTextEncoding::Cp932:
      if (std::optional<QByteArray> utf8 = Iconv(bytes, "CP932", "UTF-8")) {
        return QString::fromUtf8(*utf8);
      }
      // Bytes that are not valid CP932 fall through to Latin-1, which cannot fail.
      break;
    case TTextEncoding::Latin1: break;
  }
  return QString::fromLatin1(bytes);
}

std::optional<QByteArray> EncodeText(const QString& text, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::Utf8: {
      QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
      QByteArray bytes = encoder(text);
      if (encoder.hasError()) return std::nullopt;
      return bytes;
    }
    case TTextEncoding::Cp932: return Iconv(text.toUtf8(), "UTF-8", "CP932");
    case TTextEncoding::Latin1:
      for (const QChar c : text) {
        // Checked first because toLatin1 reports no error: U+00FF passes, U+0100 does not.
        if (c.unicode() > 0xFF) return std::nullopt;
      }
      return text.toLatin1();
  }
  return std::nullopt;
}

}  // namespace temirio
