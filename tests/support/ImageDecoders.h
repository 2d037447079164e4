#pragma once

// Decoders independent of our encoders, run in this process: a test that starts a decoder
// program after the worker threads exist could not run under ThreadSanitizer, which refuses a
// child of a threaded process that starts threads of its own.

#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace temirio {

// Red, green and blue bytes, row by row from the top.
struct TDecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Reads the file with Qt's image readers (its own BMP reader, its JPEG plugin); empty when they
// cannot read it.
inline TDecodedImage DecodeWithQt(const QString& path) {
  const QImage read(path);
  if (read.isNull()) return {};
  const QImage image = read.convertToFormat(QImage::Format_RGB888);
  TDecodedImage decoded{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* row = image.constScanLine(y);
    decoded.rgb.insert(decoded.rgb.end(), row, row + 3 * image.width());
  }
  return decoded;
}

namespace decoders_detail {
struct TJpegError {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
};
inline void LeaveOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->exit, 1);
}
}  // namespace decoders_detail

// Reads the JPEG file with libjpeg's decoder, at its defaults as djpeg uses them; empty when the
// library refuses the file. No object with a destructor lives between the setjmp and a jump.
inline TDecodedImage DecodeJpeg(const QString& path) {
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (file == nullptr) return {};
  jpeg_decompress_struct cinfo{};
  decoders_detail::TJpegError error{};
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = decoders_detail::LeaveOnError;
  // Written after the setjmp and read after a jump: volatile, so that no register copy is read.
  std::uint8_t* volatile pixels = nullptr;
  volatile int width = 0, height = 0;
  volatile bool done = false;
  if (setjmp(error.exit) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    pixels = static_cast<std::uint8_t*>(std::malloc(std::size_t(cinfo.output_width) *
                                                    cinfo.output_height * 3 + 1));
    while (pixels != nullptr && cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels + std::size_t(cinfo.output_scanline) * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    done = pixels != nullptr;
  }
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  TDecodedImage decoded;
  if (done) {
    const std::size_t bytes = std::size_t(width) * height * 3;
    decoded = {width, height, {pixels, pixels + bytes}};
  }
  std::free(pixels);
  return decoded;
}

}  // namespace temirio
