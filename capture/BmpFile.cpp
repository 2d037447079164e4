#include "BmpFile.h"

#include "Bitmap.h"
#include "ImageFile.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace temirio {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A row as the file stores it: the pixel bytes, with the bits after the last pixel and the
// padding up to the stride cleared, whatever the image holds there.
class TRowLayout {
 public:
  TRowLayout(int width, int bits, int stride)
      : fullBytes_(static_cast<std::size_t>(width) * bits / 8),
        spareBits_(static_cast<unsigned>(static_cast<std::size_t>(width) * bits % 8)),
        stride_(static_cast<std::size_t>(stride)) {}

  bool IsClean(const std::uint8_t* row) const {
    std::size_t at = fullBytes_;
    if (spareBits_ != 0 && (row[at++] & (0xFFu >> spareBits_)) != 0) return false;
    return std::all_of(row + at, row + stride_, [](std::uint8_t b) { return b == 0; });
  }

  void AppendCleaned(std::vector<std::uint8_t>& out, const std::uint8_t* row) const {
    out.insert(out.end(), row, row + fullBytes_);
    std::size_t written = fullBytes_;
    if (spareBits_ != 0) {
      out.push_back(static_cast<std::uint8_t>(row[fullBytes_] & (0xFF00u >> spareBits_)));
      ++written;
    }
    out.insert(out.end(), stride_ - written, std::uint8_t{0});
  }

 private:
  std::size_t fullBytes_;
  unsigned spareBits_;
  std::size_t stride_;
};

}  // namespace

void SaveBitmapToFile(const TBitmap& bitmap, const QString& fileName) {
  TImageFile file(fileName);
  if (bitmap.Empty()) return file.Commit();

  const int bits = bitmap.BitCount();
  const bool masks = bitmap.PixelFormat() == TPixelFormat::pf16bit;
  // The colour table always has 2, 16 or 256 entries, as the header promises; a shorter table
  // in the image is padded with black.
  const std::size_t entries = bits <= 8 ? std::size_t{1} << bits : 0;
  const std::size_t offBits = kFileHeaderSize + kInfoHeaderSize + (masks ? 12 : 0) + 4 * entries;
  const int stride = bitmap.Stride();
  const std::size_t sizeImage = static_cast<std::size_t>(stride) * bitmap.Height();

  std::vector<std::uint8_t> header;
  header.reserve(offBits);
  header.push_back('B');
  header.push_back('M');
  Put32(header, static_cast<std::uint32_t>(offBits + sizeImage));
  Put16(header, 0);
  Put16(header, 0);
  Put32(header, static_cast<std::uint32_t>(offBits));

  Put32(header, kInfoHeaderSize);
  Put32(header, static_cast<std::uint32_t>(bitmap.Width()));
  Put32(header, static_cast<std::uint32_t>(bitmap.Height()));  // positive: bottom row first
  Put16(header, 1);
  Put16(header, static_cast<std::uint32_t>(bits));
  Put32(header, masks ? kBiBitfields : kBiRgb);
  Put32(header, static_cast<std::uint32_t>(sizeImage));
  Put32(header, 0);  // biXPelsPerMeter
  Put32(header, 0);  // biYPelsPerMeter
  Put32(header, static_cast<std::uint32_t>(entries));
  Put32(header, 0);  // biClrImportant

  if (masks) {
    Put32(header, 0xF800);
    Put32(header, 0x07E0);
    Put32(header, 0x001F);
  }
  const std::vector<TRGBQuad>& table = bitmap.ColorTable();
  for (std::size_t i = 0; i < entries; ++i) {
    const TRGBQuad entry = i < table.size() ? table[i] : TRGBQuad{};
    header.push_back(entry.blue);
    header.push_back(entry.green);
    header.push_back(entry.red);
    header.push_back(0);
  }

  // The rows go straight from the image, bottom row first, in one gathered write. A converted
  // image already stores them so, padding cleared: then they leave as one piece. Otherwise each
  // row is a piece of its own, and only rows with something left in their padding are copied,
  // cleaned, into a side buffer.
  const TRowLayout layout(bitmap.Width(), bits, stride);
  const int height = bitmap.Height();
  std::size_t dirtyRows = 0;
  for (int y = 0; y < height; ++y) dirtyRows += !layout.IsClean(bitmap.ScanLine(y));
  std::vector<std::span<const std::uint8_t>> pieces;
  if (bitmap.BottomUp() && dirtyRows == 0) {
    pieces = {header, bitmap.Bits()};
    file.Write(pieces);
    return file.Commit();
  }
  std::vector<std::uint8_t> cleaned;
  cleaned.reserve(dirtyRows * static_cast<std::size_t>(stride));  // never moves once filled

  pieces.reserve(static_cast<std::size_t>(height) + 1);
  pieces.emplace_back(header);
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    if (!layout.IsClean(row)) {
      layout.AppendCleaned(cleaned, row);
      row = cleaned.data() + cleaned.size() - stride;
    }
    pieces.emplace_back(row, static_cast<std::size_t>(stride));
  }
  file.Write(pieces);
  file.Commit();
}

}  // namespace temirio
