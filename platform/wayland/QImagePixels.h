#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariantMap>

namespace temirio {

// How many bytes the image that KWin described in a reply's results is. Throws
// temirio::Exception, with the detail the user reads, on results that describe no image we read.
qint64 RawPixelBytes(const QVariantMap& results);

// The image that KWin described in a reply's results ("type" "raw", "width", "height",
// "stride", "format" as a QImage::Format) and wrote as `bytes`, in QImage::Format_RGB32.
// Throws temirio::Exception, with the detail the user reads, on results that do not describe
// `bytes`.
QImage ImageOfRawPixels(const QVariantMap& results, const QByteArray& bytes);

}  // namespace temirio
