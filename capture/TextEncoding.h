#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace temirio {

enum class TTextEncoding { Utf8, Cp932, Latin1 };

// The encoding of a text file's bytes: UTF-8 when they are valid UTF-8, else CP932 when they are
// valid CP932 (a file brought over from a Japanese Windows system), else Latin-1, which takes
// every byte as it is.
TTextEncoding DetectEncoding(const QByteArray& bytes);

// Decodes bytes of that encoding; a byte-order mark among them is content, as any character.
QString DecodeText(const QByteArray& bytes, TTextEncoding encoding);

// nullopt when the encoding has no form for a character of the text.
std::optional<QByteArray> EncodeText(const QString& text, TTextEncoding encoding);

}  // namespace temirio
