#include "BmpFile.h"

#include "Bitmap.h"
#include "ImageFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace temirio {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// Rows go out in batches of about this many bytes: few system calls, little extra memory.
constexpr std::size_t kBatchSize = std::size_t{1} << 20;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Appends one row as the file stores it: the pixel bytes of the row, with the bits after the
// last pixel and the padding up to the stride cleared, whatever the image holds there.
void PutRow(std::vector<std::uint8_t>& out, const std::uint8_t* row, int width, int bits,
            int stride) {
  const std::size_t usedBits = static_cast<std::size_t>(width) * bits;
  const std::size_t fullBytes = usedBits / 8;
  out.insert(out.end(), row, row + fullBytes);
  std::size_t written = fullBytes;
  if (const unsigned spare = usedBits % 8; spare != 0) {
    out.push_back(static_cast<std::uint8_t>(row[fullBytes] & (0xFF00u >> spare)));
    ++written;
  }
  out.insert(out.end(), static_cast<std::size_t>(stride) - written, std::uint8_t{0});
}

}  // namespace

void SaveBitmapToFile(const TBitmap& bitmap, const QString& fileName) {
  TImageFile file(fileName);
  if (bitmap.Empty()) return;

  const int bits = bitmap.BitCount();
  const bool masks = bitmap.PixelFormat() == TPixelFormat::pf16bit;
  // The colour table always has 2, 16 or 256 entries, as the header promises; a shorter table
  // in the image is padded with black.
  const std::size_t entries = bits <= 8 ? std::size_t{1} << bits : 0;
  const std::size_t offBits = kFileHeaderSize + kInfoHeaderSize + (masks ? 12 : 0) + 4 * entries;
  const int stride = bitmap.Stride();
  const std::size_t sizeImage = static_cast<std::size_t>(stride) * bitmap.Height();

  std::vector<std::uint8_t> out;
  out.reserve(std::max(kBatchSize, offBits + static_cast<std::size_t>(stride)) + stride);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(offBits + sizeImage));
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, static_cast<std::uint32_t>(offBits));

  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(bitmap.Width()));
  Put32(out, static_cast<std::uint32_t>(bitmap.Height()));  // positive: bottom row first
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, masks ? kBiBitfields : kBiRgb);
  Put32(out, static_cast<std::uint32_t>(sizeImage));
  Put32(out, 0);  // biXPelsPerMeter
  Put32(out, 0);  // biYPelsPerMeter
  Put32(out, static_cast<std::uint32_t>(entries));
  Put32(out, 0);  // biClrImportant

  if (masks) {
    Put32(out, 0xF800);
    Put32(out, 0x07E0);
    Put32(out, 0x001F);
  }
  const std::vector<TRGBQuad>& table = bitmap.ColorTable();
  for (std::size_t i = 0; i < entries; ++i) {
    const TRGBQuad entry = i < table.size() ? table[i] : TRGBQuad{};
    out.push_back(entry.blue);
    out.push_back(entry.green);
    out.push_back(entry.red);
    out.push_back(0);
  }

  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    PutRow(out, bitmap.ScanLine(y), bitmap.Width(), bits, stride);
    if (out.size() >= kBatchSize) {
      file.Write(out.data(), out.size());
      out.clear();
    }
  }
  if (!out.empty()) file.Write(out.data(), out.size());
}

}  // namespace temirio
