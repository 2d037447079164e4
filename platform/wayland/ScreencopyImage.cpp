/*
 * Assembles a bitmap of a desktop area from copies of the outputs. OutputLayoutProblem rules out
 * scaled and turned outputs, because CopyOutputInto maps one logical unit to one pixel when it
 * places the part of an output that lies in the area. All rectangles share one coordinate space,
 * whose origin need not be a corner of the screen.
 */
#include "ScreencopyImage.h"

#include "Bitmap.h"
#include "Exception.h"

#include <algorithm>
#include <cstring>

namespace temirio {

bool IsReadableShmFormat(std::uint32_t format) {
  return format == kShmArgb8888 || format == kShmXrgb8888 || format == kShmAbgr8888 ||
         format == kShmXbgr8888;
}

QString OutputLayoutProblem(const std::vector<TOutputPlace>& outputs) {
  if (outputs.empty()) return QStringLiteral("画面を取り込めません (ディスプレイがありません)");
  for (const TOutputPlace& output : outputs) {
    if (output.scale != 1 || output.transform != 0) {
      return QStringLiteral(
          "画面を取り込めません (拡大表示または回転しているディスプレイは取り込めません)");
    }
  }
  return {};
}

TRect ScreenOfOutputs(const std::vector<TOutputPlace>& outputs) {
  if (outputs.empty()) return {};
  int left = outputs.front().logical.left;
  int top = outputs.front().logical.top;
  int right = left;
  int bottom = top;
  // Outputs at left 0 and -1280, 1920 and 1280 wide, give left -1280, right 1920 and a width of
  // 3200; gaps between outputs count too.
  for (const TOutputPlace& output : outputs) {
    const TRect& r = output.logical;
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.left + r.width);
    bottom = std::max(bottom, r.top + r.height);
  }
  return {left, top, right - left, bottom - top};
}

TRect Intersection(const TRect& a, const TRect& b) {
  const int left = std::max(a.left, b.left);
  const int top = std::max(a.top, b.top);
  const int right = std::min(a.left + a.width, b.left + b.width);
  const int bottom = std::min(a.top + a.height, b.top + b.height);
  // Rectangles that merely touch share no pixel: the size is zero, never negative.
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

void CopyOutputInto(const TOutputCopy& copy, const TRect& output, const TRect& area,
                    TBitmap& into) {
  if (copy.width != output.width || copy.height != output.height) {
    throw Exception(QStringLiteral("画面を取り込めません (コピーの大きさがディスプレイと違います)"));
  }
  if (!IsReadableShmFormat(copy.format)) {
    throw Exception(QStringLiteral("画面を取り込めません (読めない画素形式 0x%1 です)")
                        .arg(copy.format, 8, 16, QLatin1Char('0')));
  }
  const TRect part = Intersection(output, area);
  if (part.width == 0 || part.height == 0) return;
  // Little-endian ARGB/XRGB words lie in memory as B, G, R, X: our layout already.
  const bool swapRedBlue = copy.format == kShmAbgr8888 || copy.format == kShmXbgr8888;
  const std::size_t rowBytes = static_cast<std::size_t>(part.width) * 4;
  for (int y = 0; y < part.height; ++y) {
    const int outputRow = part.top - output.top + y;
    // With yInvert the rows run bottom up: in a copy 1080 high, output row 0 is read from row
    // 1079.
    const int sourceRow = copy.yInvert ? copy.height - 1 - outputRow : outputRow;
    // Source and target have different origins: with the output at left 1920 and the area at 1900,
    // reading starts at pixel 0 and writing at pixel 20, byte 80.
    const std::uint8_t* from = copy.pixels + static_cast<std::size_t>(sourceRow) * copy.stride +
                               static_cast<std::size_t>(part.left - output.left) * 4;
    std::uint8_t* to = into.ScanLine(part.top - area.top + y) +
                       static_cast<std::size_t>(part.left - area.left) * 4;
    if (!swapRedBlue) {
      std::memcpy(to, from, rowBytes);
      continue;
    }
    for (int x = 0; x < part.width; ++x, from += 4, to += 4) {
      // These words lie in memory as R, G, B, X, so bytes 0 and 2 change places.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
  }
}

}  // namespace temirio
