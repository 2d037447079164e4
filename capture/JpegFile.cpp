#include "JpegFile.h"

#include "Bitmap.h"
#include "Exception.h"
#include "ImageFile.h"
#include "JpegEncoder.h"
#include "Rgb24.h"

namespace temirio {
namespace {

void ReadBitmapRow(const void* context, int y, std::uint8_t* rgb) noexcept {
  ExpandRowToRgb24(*static_cast<const TBitmap*>(context), y, rgb);
}

}  // namespace

void EncodeBitmapAsJpeg(const TBitmap& bitmap, TJpegBuffer& out) {
  if (bitmap.Empty()) return;
  int code = 0;
  if (!EncodeJpeg(bitmap.Width(), bitmap.Height(), ReadBitmapRow, &bitmap, out, code)) {
    throw Exception(QStringLiteral("JPEG エラー #%1").arg(code));
  }
}

void SaveJpegToFile(const TBitmap& bitmap, const QString& fileName) {
  TImageFile file(fileName);
  TJpegBuffer buffer;
  EncodeBitmapAsJpeg(bitmap, buffer);
  if (buffer.size > 0) file.Write(buffer.data, buffer.size);
}

}  // namespace temirio
