#pragma once

#include "Bitmap.h"

#include <vector>

namespace temirio {

// The definition the colour index and the conversions must agree with: the entry of the table
// at the least squared RGB distance, the lowest index on ties.
inline int BruteForceNearest(const std::vector<TRGBQuad>& table, int r, int g, int b) {
  int best = -1;
  int bestDistance = 0;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const int dr = table[i].red - r, dg = table[i].green - g, db = table[i].blue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace temirio
