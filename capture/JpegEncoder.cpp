// The one place that talks to libjpeg. Its error exit never returns, so it is turned into a
// long jump back to RunEncoder, and from there into a return value. No frame between the setjmp
// and the library holds an object with a destructor, everything the library changes lives in the
// caller's TEncoderState, and RunEncoder reads none of its own locals after a jump, so the jump
// skips nothing and no indeterminate value is used.

#include "JpegEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace temirio {
namespace {

constexpr int kQuality = 90;
// One row of MCUs at 2x2 sampling: the library converts and encodes them as one batch.
constexpr JDIMENSION kRowsPerCall = 16;
// The buffer starts at one byte per pixel, which holds a screenshot at quality 90 in one go;
// this floor only serves tiny images.
constexpr std::size_t kMinimumCapacity = 16 * 1024;

struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
};

struct TDestination {
  jpeg_destination_mgr pub;
  TJpegBuffer* buffer;
};

struct TEncoderState {
  jpeg_compress_struct cinfo;
  TErrorManager error;
  TDestination destination;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TErrorManager*>(cinfo->err)->exit, 1);
}
void DiscardMessage(j_common_ptr, int) {}
void DiscardOutput(j_common_ptr) {}

// Gives the library the free room after the bytes already in the buffer, growing it first to
// at least `capacity`. A buffer that already has that much room, as when a second encode is
// appended, is used as it is.
void Grow(j_compress_ptr cinfo, std::size_t capacity) {
  TJpegBuffer& buffer = *reinterpret_cast<TDestination*>(cinfo->dest)->buffer;
  if (capacity > buffer.capacity) {
    void* data = std::realloc(buffer.data, capacity);
    if (data == nullptr) {
      cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
      (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    buffer.data = static_cast<std::uint8_t*>(data);
    buffer.capacity = capacity;
  }
  cinfo->dest->next_output_byte = buffer.data + buffer.size;
  cinfo->dest->free_in_buffer = buffer.capacity - buffer.size;
}

void InitDestination(j_compress_ptr cinfo) {
  const TJpegBuffer& buffer = *reinterpret_cast<TDestination*>(cinfo->dest)->buffer;
  const std::size_t pixels = std::size_t{cinfo->image_width} * cinfo->image_height;
  Grow(cinfo, std::max(buffer.size + pixels, kMinimumCapacity));
}

// Called only when the free room is used up, so the buffer is full to its capacity.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  TJpegBuffer& buffer = *reinterpret_cast<TDestination*>(cinfo->dest)->buffer;
  buffer.size = buffer.capacity;
  Grow(cinfo, buffer.capacity * 2);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  TJpegBuffer& buffer = *reinterpret_cast<TDestination*>(cinfo->dest)->buffer;
  buffer.size = buffer.capacity - cinfo->dest->free_in_buffer;
}

struct TBandInput {
  TBand band;
  int restartInterval;
  TJpegInput input;
  TJpegRowSource rows;
  const void* context;
};

bool RunEncoder(TEncoderState& state, int width, const TBandInput& in) noexcept {
  if (setjmp(state.error.exit) != 0) return false;
  j_compress_ptr cinfo = &state.cinfo;
  jpeg_create_compress(cinfo);
  cinfo->dest = &state.destination.pub;
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(in.band.count);
  cinfo->input_components = in.input == TJpegInput::Bgr ? 3 : 4;
  cinfo->in_color_space = in.input == TJpegInput::Bgr ? JCS_EXT_BGR : JCS_EXT_BGRX;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, kQuality, TRUE);
  cinfo->restart_interval = static_cast<unsigned>(in.restartInterval);
  jpeg_start_compress(cinfo, TRUE);
  // From the library's image pool, which destroying the compressor frees on every path.
  const JSAMPARRAY buffers = (*cinfo->mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, cinfo->image_width * 4, kRowsPerCall);
  JSAMPROW strip[kRowsPerCall];
  while (cinfo->next_scanline < cinfo->image_height) {
    const JDIMENSION first = cinfo->next_scanline;
    const JDIMENSION count = std::min(kRowsPerCall, cinfo->image_height - first);
    for (JDIMENSION i = 0; i < count; ++i) {
      const int y = in.band.first + static_cast<int>(first + i);
      // The library only reads the rows it is given.
      strip[i] = const_cast<JSAMPROW>(in.rows(in.context, y, buffers[i]));
    }
    jpeg_write_scanlines(cinfo, strip, count);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

TJpegBuffer::~TJpegBuffer() { std::free(data); }

bool EncodeJpegBand(int width, TBand band, int restartInterval, TJpegInput input,
                    TJpegRowSource rows, const void* context, TJpegBuffer& out,
                    int& messageCode) noexcept {
  // Zeroed, so that destroying is safe even when creating the compressor failed.
  TEncoderState state{};
  state.cinfo.err = jpeg_std_error(&state.error.pub);
  state.error.pub.error_exit = ErrorExit;
  state.error.pub.emit_message = DiscardMessage;
  state.error.pub.output_message = DiscardOutput;
  state.destination.pub.init_destination = InitDestination;
  state.destination.pub.empty_output_buffer = EmptyOutputBuffer;
  state.destination.pub.term_destination = TermDestination;
  state.destination.buffer = &out;
  const bool done = RunEncoder(state, width, {band, restartInterval, input, rows, context});
  messageCode = done ? 0 : state.error.pub.msg_code;
  jpeg_destroy_compress(&state.cinfo);
  return done;
}

}  // namespace temirio
