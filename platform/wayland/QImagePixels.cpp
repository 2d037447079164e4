#include "QImagePixels.h"

#include "Bitmap.h"
#include "Exception.h"
#include "ScreencopyImage.h"

#include <cstring>

namespace temirio {

namespace {

struct TRawImage {
  int width = 0;
  int height = 0;
  qint64 stride = 0;
  QImage::Format format = QImage::Format_Invalid;
};

TRawImage RawImageOf(const QVariantMap& results) {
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
  return raw.stride * raw.height;
}

QImage ImageOfRawPixels(const QVariantMap& results, const QByteArray& bytes) {
  const TRawImage raw = RawImageOf(results);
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

void CopyImageInto(const QImage& image, const TRect& area, TBitmap& into) {
  const TRect shown = Intersection(area, {0, 0, image.width(), image.height()});
  for (int y = 0; y < into.Height(); ++y) {
    std::uint8_t* row = into.ScanLine(y);
    const int top = area.top + y;
    if (shown.width == 0 || top < shown.top || top >= shown.top + shown.height) {
      std::memset(row, 0, static_cast<std::size_t>(into.Width()) * 4);
      continue;
    }
    const int before = shown.left - area.left;
    const int after = into.Width() - before - shown.width;
    std::memset(row, 0, static_cast<std::size_t>(before) * 4);
    std::memcpy(row + before * 4, image.constScanLine(top) + shown.left * 4,
                static_cast<std::size_t>(shown.width) * 4);
    std::memset(row + (before + shown.width) * 4, 0, static_cast<std::size_t>(after) * 4);
  }
}

}  // namespace temirio
