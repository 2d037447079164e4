#pragma once

#include "Printer.h"

namespace temirio {

// Where a W x H image goes on the page: enlarged by the largest whole factor k with which its
// size, reckoned at one dot per pixel and 25 millimetres to the inch, fits into the printable
// area, and placed at the top-left corner: (0, 0, W x k, H x k).
// A divisor that comes out 0 (an image narrower or lower than dpi / 25 pixels, a printer that
// reports 0 dpi) counts as 1. An image too large for any whole factor is scaled down to fit the
// printable area instead, keeping its proportions.
TPrintRect PrintRectangle(int width, int height, const TPrinterCaps& caps);

}  // namespace temirio
