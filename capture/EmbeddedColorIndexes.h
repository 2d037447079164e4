#pragma once

#include "NearestColor.h"

namespace temirio {

// The nearest-colour indexes of the fixed palettes of Palettes.h, written when the program is
// built (WriteColorIndex.cpp) and embedded in its read-only data (temirio_embed_color_index in
// CMakeLists.txt). Looking up in them builds nothing, and their pages are file pages of the
// executable, which the kernel drops and reads in again like code's, not heap.
const TNearestColor& EmbeddedStandard16Index();
const TNearestColor& EmbeddedHalftone256Index();

}  // namespace temirio
