/*
 * Turns the description and the bytes of a raw image into a QImage that owns its pixels. Both
 * entry points check the description through the same function, so the byte count a caller asks
 * for and the image built from those bytes rest on the same limits. A description that breaks a
 * limit throws; nothing is clamped.
 */
#include "QImagePixels.h"

#include "Exception.h"

namespace temirio {

namespace {

struct TRawImage {
  int width = 0;
  int height = 0;
  qint64 stride = 0;
  QImage::Format format = QImage::Format_Invalid;
};

TRawImage RawImageOf(const QVariantMap& results) {
  // A description without a type counts as raw.
  if (results.value(QStringLiteral("type"), QStringLiteral("raw")).toString() != u"raw") {
    throw Exception(QStringLiteral("画像の形式 %1 は読めません")
                        .arg(results.value(QStringLiteral("type")).toString()));
  }
  const qint64 width = results.value(QStringLiteral("width")).toLongLong();
  const qint64 height = results.value(QStringLiteral("height")).toLongLong();
  const qint64 stride = results.value(QStringLiteral("stride")).toLongLong();
  const uint format = results.value(QStringLiteral("format")).toUInt();
  if (format == QImage::Format_Invalid || format >= QImage::NImageFormats) {
    throw Exception(QStringLiteral("画素の形式 %1 は読めません").arg(format));
  }
  const auto qformat = static_cast<QImage::Format>(format);
  // Bits rounded up to whole bytes: 3 pixels of 1 bit need (3 + 7) / 8 = 1 byte, 3 of 24 bits need
  // 9. The stride may be larger, never smaller.
  const qint64 rowBytes = (width * QImage::toPixelFormat(qformat).bitsPerPixel() + 7) / 8;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || stride < rowBytes ||
      stride > 1 << 20) {
    throw Exception(QStringLiteral("%1 x %2、一行 %3 バイトの画像は読めません")
                        .arg(width)
                        .arg(height)
                        .arg(stride));
  }
  return {static_cast<int>(width), static_cast<int>(height), stride, qformat};
}

}  // namespace

qint64 RawPixelBytes(const QVariantMap& results) {
  const TRawImage raw = RawImageOf(results);
  // Computed in 64 bits: 65535 rows of 1 << 20 bytes pass the checks and would overflow an int.
  return raw.stride * raw.height;
}

QImage ImageOfRawPixels(const QVariantMap& results, const QByteArray& bytes) {
  const TRawImage raw = RawImageOf(results);
  // Spare bytes after the last row are accepted; with too few the view below would reach past the
  // buffer.
  if (raw.stride * raw.height > bytes.size()) {
    throw Exception(QStringLiteral("%1 x %2、一行 %3 バイトの画像として届いたのは %4 バイトです")
                        .arg(raw.width)
                        .arg(raw.height)
                        .arg(raw.stride)
                        .arg(bytes.size()));
  }
  const QImage view(reinterpret_cast<const uchar*>(bytes.constData()), raw.width, raw.height,
                    static_cast<qsizetype>(raw.stride), raw.format);
  // A copy of its own whatever the format: the bytes go away with the caller.
  const QImage image = raw.format == QImage::Format_RGB32
                           ? view.copy()
                           : view.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) throw Exception(QStringLiteral("メモリが不足しています"));
  return image;
}

}  // namespace temirio
