#pragma once

// The screen the capture benchmarks grab, and the floors they are measured against: the
// shared-memory grab and a write of the file's size, or the grab, libjpeg-turbo's encoding on one
// thread and the write.
#include "Bitmap.h"
#include "DesktopPicture.h"
#include "Exception.h"
#include "JpegEncoder.h"
#include "JpegFile.h"
#include "XcbConnection.h"
#include "XcbScreenGrabber.h"

#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace temirio {

// Makes the picture the root window's background, so that the screen shows it for as long as
// the returned connection stays open. Null without an X server, or when its screen is not a
// 24-bit one of that size.
inline std::unique_ptr<XcbConnection> ShowOnRootWindow(int width, int height) {
  std::unique_ptr<XcbConnection> connection;
  try {
    connection = std::make_unique<XcbConnection>();
  } catch (const Exception&) {
    return nullptr;
  }
  const xcb_screen_t& screen = connection->Screen();
  if (screen.root_depth != 24 || screen.width_in_pixels != width ||
      screen.height_in_pixels != height) {
    return nullptr;
  }
  const TBitmap picture = MakeDesktop(width, height);
  xcb_connection_t* c = connection->get();
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen.root_depth, pixmap, screen.root, std::uint16_t(width),
                    std::uint16_t(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // Strips that fit in a request of the core protocol's largest size.
  const int rows = std::max(1, 200000 / picture.Stride());
  for (int y = 0; y < height; y += rows) {
    const int count = std::min(rows, height - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(width),
                  std::uint16_t(count), 0, std::int16_t(y), 0, screen.root_depth,
                  std::uint32_t(count * picture.Stride()), picture.ScanLine(y));
  }
  xcb_change_window_attributes(c, screen.root, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, screen.root, 0, 0, 0, 0);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  // A round trip: the server has handled the requests above before the first grab.
  FetchReply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
  return connection;
}

// The screen shows the picture for as long as this lives.
class TScreen {
 public:
  TScreen() {
    XcbScreenGrabber probe;
    rect_ = probe.PrimaryScreen();
    shown_ = ShowOnRootWindow(rect_.width, rect_.height);
  }
  bool Ready() const { return shown_ != nullptr; }
  const TRect& Rect() const { return rect_; }
  std::string Label() const { return std::to_string(rect_.width) + "x" + std::to_string(rect_.height); }

 private:
  TRect rect_;
  std::unique_ptr<XcbConnection> shown_;
};

inline TScreen& Screen() {
  static TScreen screen;
  return screen;
}

// Whether captures stay linear in the screen's size: the time per million pixels (real time,
// as every benchmark here counts: the server's work is part of a capture).
inline void CountPerMegapixel(benchmark::State& state) {
  const double megapixels = double(Screen().Rect().width) * Screen().Rect().height / 1e6;
  state.counters["per_MP"] = benchmark::Counter(
      megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

inline bool NeedScreen(benchmark::State& state, bool perMegapixel = true) {
  if (Screen().Ready()) {
    state.SetLabel(Screen().Label());
    if (perMegapixel) CountPerMegapixel(state);
    return true;
  }
  state.SkipWithError("needs an X server with a 24-bit screen");
  return false;
}

// A new file of `size` bytes, written in one go, as a capture file is.
inline void WriteNewFile(const QString& name, const void* data, std::size_t size) {
  const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) std::abort();
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

// The bytes of a 24-bit BMP file of the screen.
inline std::vector<std::uint8_t> Bmp24FileOfScreen() {
  const TRect screen = Screen().Rect();
  return std::vector<std::uint8_t>(54 + std::size_t(RowStride(screen.width, 24)) * screen.height, 7);
}

// Floor of a 24-bit BMP capture: the grab, then `file` written to a new file.
inline void FloorBmp24(XcbScreenGrabber& grabber, const std::vector<std::uint8_t>& file,
                       const QString& name) {
  const TRect screen = Screen().Rect();
  TBitmap image(screen.width, screen.height, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
  grabber.GrabShared(screen, image);
  WriteNewFile(name, file.data(), file.size());
}

// Floor of a JPEG capture: the grab, libjpeg-turbo's encoding on one thread straight from the
// segment, the write.
inline void FloorJpeg(XcbScreenGrabber& grabber, const QString& name) {
  const TRect screen = Screen().Rect();
  TBitmap image(screen.width, screen.height, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
  grabber.GrabShared(screen, image);
  TJpegBuffer buffer;
  int code = 0;
  EncodeJpegBand(screen.width, {0, screen.height}, 0, TJpegInput::Bgrx, BitmapJpegRow, &image,
                 buffer, code);
  WriteNewFile(name, buffer.data, buffer.size);
}

}  // namespace temirio
