#pragma once

#include <cstddef>
#include <cstdint>

namespace temirio {

// Supplies row y (top row first) as W pixels of red, green, blue bytes. It runs between calls
// into the library and must not throw.
using TRgbRowSource = void (*)(const void* context, int y, std::uint8_t* rgb) noexcept;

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

// Encodes a W x H image through libjpeg as a baseline JFIF file at quality 90 with the library's
// defaults for an RGB input (YCbCr 2x2/1x1/1x1, standard Huffman tables, no restart interval),
// appending it to `out`. Returns false when the library's error exit stopped it, with the
// library's message code in `messageCode`; its warnings and trace messages are dropped.
bool EncodeJpeg(int width, int height, TRgbRowSource rows, const void* context, TJpegBuffer& out,
                int& messageCode) noexcept;

}  // namespace temirio
