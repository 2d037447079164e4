#pragma once

#include "Bitmap.h"

#include <vector>

namespace temirio {

// The colour tables of the indexed formats, in the order they are written to a file.

// 1 bit: black, white.
const std::vector<TRGBQuad>& MonochromePalette();

// 4 bits: the 16 standard colours, black, maroon, green, olive, navy, purple, teal, gray,
// silver, red, lime, yellow, blue, fuchsia, aqua, white.
const std::vector<TRGBQuad>& StandardPalette16();

// 8 bits: our halftone palette of 256 distinct colours (see Palettes.cpp for its layout).
const std::vector<TRGBQuad>& HalftonePalette256();

}  // namespace temirio
