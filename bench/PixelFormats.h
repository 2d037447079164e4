#pragma once

#include "Bitmap.h"

#include <cstdint>

namespace temirio {

// The pixel format of a benchmark's "bits" argument: 1, 4, 8, 16, 24 or 32 bits per pixel.
inline TPixelFormat FormatOf(std::int64_t bits) {
  switch (bits) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16: return TPixelFormat::pf16bit;
    case 24: return TPixelFormat::pf24bit;
    default: return TPixelFormat::pf32bit;
  }
}

}  // namespace temirio
