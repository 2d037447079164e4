#pragma once

#include "Bands.h"

#include <cstddef>
#include <cstdint>

namespace temirio {

// The form of the rows handed to the library: blue, green, red, as a 24-bit image stores them,
// or blue, green, red and a byte without colour, as a 32-bit image and the row expander give
// them. libjpeg-turbo converts either to YCbCr exactly as it converts RGB.
enum class TJpegInput { Bgr, Bgrx };

// Supplies row y of the image (top row first) in the input form: a pointer to the image's own
// row, or to `buffer` (4 x W bytes) where the row had to be expanded. It runs between calls into
// the library and must not throw.
using TJpegRowSource = const std::uint8_t* (*)(const void* context, int y,
                                               std::uint8_t* buffer) noexcept;

// An encoded file in memory. The bytes come from malloc and realloc, so that the library's error
// exit can leave the encoder at any point without anything to unwind.
struct TJpegBuffer {
  TJpegBuffer() = default;
  ~TJpegBuffer();
  TJpegBuffer(const TJpegBuffer&) = delete;
  TJpegBuffer& operator=(const TJpegBuffer&) = delete;

  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

// Encodes the rows of `band` of a W-wide image through libjpeg as a baseline JFIF file of
// W x band.count pixels at quality 90 with the library's defaults (YCbCr 2x2/1x1/1x1, standard
// Huffman tables), appending it to `out`. restartInterval is in MCUs, 0 for none. Returns false
// when the library's error exit stopped it, with the library's message code in `messageCode`;
// its warnings and trace messages are dropped. Bands of one image may be encoded at the same
// time on different threads, each into its own buffer.
bool EncodeJpegBand(int width, TBand band, int restartInterval, TJpegInput input,
                    TJpegRowSource rows, const void* context, TJpegBuffer& out,
                    int& messageCode) noexcept;

}  // namespace temirio
