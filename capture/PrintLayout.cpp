#include "PrintLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace temirio {

namespace {

using Wide = std::int64_t;

int Narrow(Wide value) {
  return static_cast<int>(std::clamp<Wide>(value, 0, std::numeric_limits<int>::max()));
}

Wide AtLeastOne(Wide value) { return value == 0 ? 1 : value; }

// The whole factor along one axis: how often the image's printed length in millimetres fits
// into the page's. 25 millimetres to the inch and truncating divisions, so that the image may
// overrun the page by a little; the printer cuts that off.
Wide AxisFactor(int pixels, int dpi, int mm) {
  const Wide printedMm = Wide{pixels} * 25 / AtLeastOne(dpi);
  return Wide{mm} / AtLeastOne(printedMm);
}

// The printable length in dots, with the true 25.4 millimetres to the inch so that a scaled-down
// image stays inside the page.
Wide AreaDots(int mm, int dpi) { return Wide{mm} * AtLeastOne(dpi) * 10 / 254; }

}  // namespace

TPrintRect PrintRectangle(int width, int height, const TPrinterCaps& caps) {
  if (width <= 0 || height <= 0) return {};
  const Wide k = std::min(AxisFactor(width, caps.dpiX, caps.mmWidth),
                          AxisFactor(height, caps.dpiY, caps.mmHeight));
  if (k > 0) return {0, 0, Narrow(width * k), Narrow(height * k)};

  const Wide areaWidth = AreaDots(caps.mmWidth, caps.dpiX);
  const Wide areaHeight = AreaDots(caps.mmHeight, caps.dpiY);
  if (areaWidth <= 0 || areaHeight <= 0) return {};
  // The same fraction on both axes: the one of width and height that limits it.
  Wide right = 0;
  Wide bottom = 0;
  if (areaWidth * height <= areaHeight * width) {
    right = areaWidth;
    bottom = height * areaWidth / width;
  } else {
    bottom = areaHeight;
    right = width * areaHeight / height;
  }
  return {0, 0, Narrow(AtLeastOne(right)), Narrow(AtLeastOne(bottom))};
}

}  // namespace temirio
