#pragma once

#include "ScreenGrabber.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace temirio {

class TBitmap;

// The wl_shm formats whose pixels we read (values of wl_shm.format).
inline constexpr std::uint32_t kShmArgb8888 = 0;
inline constexpr std::uint32_t kShmXrgb8888 = 1;
inline constexpr std::uint32_t kShmAbgr8888 = 0x34324241;  // 'AB24'
inline constexpr std::uint32_t kShmXbgr8888 = 0x34324258;  // 'XB24'
bool IsReadableShmFormat(std::uint32_t format);

// One output's copy as the compositor left it in shared memory.
struct TOutputCopy {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  std::uint32_t format = kShmXrgb8888;
  bool yInvert = false;  // rows bottom row first
};

// What one output shows of the compositor's layout: its place in logical coordinates, and what
// may keep its pixels from lying on that place one to one.
struct TOutputPlace {
  TRect logical;
  std::int32_t scale = 1;
  std::int32_t transform = 0;  // wl_output.transform; 0 is normal
};

// Why the outputs cannot be put together into one screen image, in the words the user reads;
// empty when they can. A scaled or turned output's copy is not its logical rectangle pixel for
// pixel, and window places are logical: such a desktop is refused rather than cut wrongly.
QString OutputLayoutProblem(const std::vector<TOutputPlace>& outputs);

// The smallest rectangle around every output: the whole screen. Empty for no output.
TRect ScreenOfOutputs(const std::vector<TOutputPlace>& outputs);

// The part of `a` inside `b`; empty (width or height 0) when they do not meet.
TRect Intersection(const TRect& a, const TRect& b);

// Copies what `copy`, shown at `output` (its logical rectangle, the copy's own size), shows of
// `area` into `into`, a pfDevice (BGRX) image of the area's size: rows the right way up, red and
// blue where BGRX wants them. Pixels of the area outside the output are left as they are.
// Throws when the copy is not of the output's size or its format is not one we read.
void CopyOutputInto(const TOutputCopy& copy, const TRect& output, const TRect& area, TBitmap& into);

}  // namespace temirio
