#include "JpegBands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace temirio {
namespace {

constexpr int kMcuSize = 16;
constexpr int kMinimumBandRows = 128;
constexpr int kBandsWanted = 8;
constexpr int kLargestInterval = 65535;

int McusPerRow(int width) { return (width + kMcuSize - 1) / kMcuSize; }

// Where the entropy-coded data of a band's file starts (after its SOS segment), and where its
// SOF0 segment is. The library writes nothing but whole segments before the scan.
struct TBandLayout {
  std::size_t sof = 0;
  std::size_t data = 0;
};

TBandLayout LayoutOf(const TJpegBuffer& band) {
  TBandLayout layout;
  std::size_t at = 2;  // after SOI
  while (at + 4 <= band.size) {
    const std::uint8_t marker = band.data[at + 1];
    const std::size_t length = std::size_t{band.data[at + 2]} << 8 | band.data[at + 3];
    if (marker == 0xC0) layout.sof = at;
    at += 2 + length;
    if (marker == 0xDA) break;
  }
  layout.data = at;
  return layout;
}

}  // namespace

int JpegBandRows(int width, int height) {
  const int eighth = (height + kBandsWanted - 1) / kBandsWanted;
  int rows = std::max(kMinimumBandRows, (eighth + kMcuSize - 1) / kMcuSize * kMcuSize);
  const int mostMcuRows = std::max(1, kLargestInterval / McusPerRow(width));
  return std::min(rows, mostMcuRows * kMcuSize);
}

int JpegRestartInterval(int width, int bandRows) {
  return McusPerRow(width) * (bandRows / kMcuSize);
}

void JoinJpegBands(const std::vector<TJpegBuffer>& bands, int height, TJpegBuffer& out) {
  std::vector<TBandLayout> layouts;
  std::size_t total = 0;
  for (const TJpegBuffer& band : bands) {
    layouts.push_back(LayoutOf(band));
    total += band.size - layouts.back().data;  // entropy-coded data, then RSTn or EOI
  }
  total += layouts.front().data;
  void* data = std::realloc(out.data, out.size + total);
  if (data == nullptr) throw std::bad_alloc();
  out.data = static_cast<std::uint8_t*>(data);
  out.capacity = out.size + total;

  std::uint8_t* at = out.data + out.size;
  std::memcpy(at, bands.front().data, layouts.front().data);
  // SOF0: length (2 bytes), sample precision (1), then the height.
  at[layouts.front().sof + 5] = static_cast<std::uint8_t>(height >> 8);
  at[layouts.front().sof + 6] = static_cast<std::uint8_t>(height);
  at += layouts.front().data;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::size_t length = bands[i].size - 2 - layouts[i].data;  // without EOI
    std::memcpy(at, bands[i].data + layouts[i].data, length);
    at += length;
    *at++ = 0xFF;
    *at++ = i + 1 == bands.size() ? 0xD9 : static_cast<std::uint8_t>(0xD0 + i % 8);
  }
  out.size = out.capacity;
}

}  // namespace temirio
