#include "CapturePrinting.h"

#include "BgrxRows.h"
#include "Bitmap.h"
#include "Exception.h"
#include "PrintLayout.h"
#include "Printer.h"

#include <cstring>

namespace temirio {

namespace {

QList<QRgb> ColorTable(const TBitmap& bitmap) {
  QList<QRgb> table;
  for (const TRGBQuad& entry : bitmap.ColorTable()) {
    table.append(qRgb(entry.red, entry.green, entry.blue));
  }
  return table;
}

QImage::Format ImageFormat(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return QImage::Format_Mono;  // most significant bit first
    case TPixelFormat::pf8bit: return QImage::Format_Indexed8;
    case TPixelFormat::pf16bit: return QImage::Format_RGB16;  // 5-6-5, little-endian
    case TPixelFormat::pf24bit: return QImage::Format_BGR888;
    case TPixelFormat::pf4bit:  // expanded, see FourBitImage
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice: return QImage::Format_RGB32;  // B, G, R, X in memory
  }
  return QImage::Format_RGB32;
}

// Qt has no 4-bit format: such rows are expanded to the colours they show.
QImage FourBitImage(const TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(image.scanLine(y));
    const std::uint8_t* bgrx = ExpandRowToBgrx(bitmap, y, row);
    if (bgrx != row) std::memcpy(row, bgrx, static_cast<std::size_t>(bitmap.Width()) * 4);
  }
  return image;
}

// Ends the job however the drawing leaves, so that a failure does not keep the printer busy.
class JobScope {
 public:
  explicit JobScope(IPrinter& printer) : printer_(printer) {}
  ~JobScope() { printer_.EndDoc(); }
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;

 private:
  IPrinter& printer_;
};

}  // namespace

QString PrintJobTitle(const QString& saveFileName, int captureCount) {
  return QStringLiteral("Temirio(") + saveFileName + QString::number(captureCount) +
         QStringLiteral(")");
}

QImage PrintableImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  if (bitmap.PixelFormat() == TPixelFormat::pf4bit) return FourBitImage(bitmap);
  QImage image(bitmap.Width(), bitmap.Height(), ImageFormat(bitmap.PixelFormat()));
  if (image.isNull()) return image;
  const auto rowBytes =
      static_cast<std::size_t>(std::min<qsizetype>(image.bytesPerLine(), bitmap.Stride()));
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::memcpy(image.scanLine(y), bitmap.ScanLine(y), rowBytes);
  }
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_Indexed8) {
    image.setColorTable(ColorTable(bitmap));
  }
  return image;
}

void PrintBitmap(IPrinter& printer, const TBitmap& bitmap, const QString& title) {
  if (!printer.SelectPrinter()) throw Exception(QStringLiteral("デフォルト プリンタが存在しません"));
  if (printer.Printing()) throw Exception(QStringLiteral("現在印刷中です"));
  printer.SetLandscape();
  printer.SetTitle(title);
  // The page is measured after the orientation is set, so these are the landscape figures.
  const TPrintRect rect = PrintRectangle(bitmap.Width(), bitmap.Height(), printer.Caps());
  const QImage image = PrintableImage(bitmap);
  // Without its image the page would come out blank, and nobody would know why.
  if (image.isNull() && !bitmap.Empty()) {
    throw Exception(QStringLiteral("システム リソースが足りません"));
  }
  if (!printer.BeginDoc()) throw Exception(QStringLiteral("選択したプリンタは有効ではありません"));
  const JobScope job(printer);
  printer.StretchDraw(rect, image);
}

}  // namespace temirio
