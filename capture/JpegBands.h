#pragma once

#include "JpegEncoder.h"

#include <vector>

namespace temirio {

// A JPEG image is encoded as horizontal bands, each on a compressor of its own, and the bands'
// entropy-coded data are joined with restart markers into one baseline file: after a restart
// the decoder starts afresh, exactly as a new band's compressor did. The file is byte for byte
// what one compressor with a restart interval of one band writes.

// Rows per band of a W x H image: a multiple of the 16-row MCU, about an eighth of the image
// and at least 128 rows, and few enough MCUs for the restart interval's 16 bits. An image of
// at most one band is encoded whole, without restart markers.
int JpegBandRows(int width, int height);

// Restart interval in MCUs of bands of bandRows rows.
int JpegRestartInterval(int width, int bandRows);

// Joins the bands' files, encoded with JpegRestartInterval, top band first, into one file of the
// image's height: the first band's headers with the height of the whole image, each band's
// entropy-coded data followed by RST0 to RST7 in turn, the last one by EOI.
void JoinJpegBands(const std::vector<TJpegBuffer>& bands, int height, TJpegBuffer& out);

}  // namespace temirio
