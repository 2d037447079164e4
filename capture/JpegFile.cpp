#include "JpegFile.h"

#include "Bitmap.h"
#include "BgrxRows.h"
#include "Exception.h"
#include "ImageFile.h"
#include "JpegBands.h"
#include "JpegEncoder.h"

namespace temirio {
namespace {

[[noreturn]] void Failed(int code) {
  throw Exception(QStringLiteral("JPEG エラー #%1").arg(code));
}

}  // namespace

const std::uint8_t* BitmapJpegRow(const void* context, int y, std::uint8_t* buffer) noexcept {
  const auto& bitmap = *static_cast<const TBitmap*>(context);
  // 24-bit rows already are blue, green, red: the library reads them where they lie.
  if (bitmap.PixelFormat() == TPixelFormat::pf24bit) return bitmap.ScanLine(y);
  return ExpandRowToBgrx(bitmap, y, buffer);
}

void EncodeBitmapAsJpeg(const TBitmap& bitmap, TJpegBuffer& out, const TTaskRunner& run) {
  if (bitmap.Empty()) return;
  const int width = bitmap.Width(), height = bitmap.Height();
  const TJpegInput input =
      bitmap.PixelFormat() == TPixelFormat::pf24bit ? TJpegInput::Bgr : TJpegInput::Bgrx;
  const int bandRows = JpegBandRows(width, height);
  if (height <= bandRows) {
    // One band, straight into `out`; still through the runner, which knows when the bands are done.
    run(1, [&](int) {
      int code = 0;
      if (!EncodeJpegBand(width, {0, height}, 0, input, BitmapJpegRow, &bitmap, out, code)) {
        Failed(code);
      }
    });
    return;
  }
  const std::vector<TBand> bands = SplitRows(height, bandRows);
  const int interval = JpegRestartInterval(width, bandRows);
  std::vector<TJpegBuffer> parts(bands.size());
  // A band that fails throws on its own thread; Run throws that here once every band is done.
  run(static_cast<int>(bands.size()), [&](int i) {
    int code = 0;
    if (!EncodeJpegBand(width, bands[i], interval, input, BitmapJpegRow, &bitmap, parts[i], code)) {
      Failed(code);
    }
  });
  JoinJpegBands(parts, height, out);
}

void SaveJpegToFile(const TBitmap& bitmap, const QString& fileName, const TTaskRunner& run) {
  TImageFile file(fileName);
  TJpegBuffer buffer;
  EncodeBitmapAsJpeg(bitmap, buffer, run);
  if (buffer.size > 0) file.Write(buffer.data, buffer.size);
  file.Commit();
}

}  // namespace temirio
