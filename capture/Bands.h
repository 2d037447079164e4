#pragma once

#include <algorithm>
#include <vector>

namespace temirio {

// Rows first to first + count - 1 of an image: the share of the work one thread does at a time.
struct TBand {
  int first = 0;
  int count = 0;
};

// The rows cut into bands of bandRows rows, the last one taking what is left.
inline std::vector<TBand> SplitRows(int rows, int bandRows) {
  std::vector<TBand> bands;
  bandRows = std::max(1, bandRows);
  for (int first = 0; first < rows; first += bandRows) {
    bands.push_back({first, std::min(bandRows, rows - first)});
  }
  return bands;
}

}  // namespace temirio
