// Whole captures of the X server of $DISPLAY as a hotkey makes them (grab, convert, save to a
// new file), each beside its floor measured in the same run: the shared-memory grab alone,
// writing a buffer of the file's size to a new file, and libjpeg-turbo's single-threaded
// encoding of the same image. The screen shows the benchmarks' desktop picture; tools/bench runs
// this at 1920x1080, then the whole-screen captures at 8K (7680x4320) and on three monitors side
// by side (11520x2160), and TEMIRIO_SCREEN=3840x2160x24 tools/bench all of it at 4K. per_MP is
// the time per million pixels of the screen, the same at every size where a capture scales.
#include "Bitmap.h"
#include "BmpFile.h"
#include "ColorConversion.h"
#include "DesktopPicture.h"
#include "Exception.h"
#include "FreshNames.h"
#include "JpegEncoder.h"
#include "JpegFile.h"
#include "LinuxProcessMemory.h"
#include "main.h"
#include "PixelFormats.h"
#include "ProgramWorkers.h"
#include "XcbConnection.h"
#include "XcbScreenGrabber.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace temirio {
namespace {

// Makes the picture the root window's background, so that the screen shows it for as long as
// the returned connection stays open. Null without an X server, or when its screen is not a
// 24-bit one of that size.
std::unique_ptr<XcbConnection> ShowOnRootWindow(int width, int height) {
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

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

// Whether captures stay linear in the screen's size: the time per million pixels (real time,
// as every benchmark here counts: the server's work is part of a capture).
void CountPerMegapixel(benchmark::State& state) {
  const double megapixels = double(Screen().Rect().width) * Screen().Rect().height / 1e6;
  state.counters["per_MP"] = benchmark::Counter(
      megapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool NeedScreen(benchmark::State& state, bool perMegapixel = true) {
  if (Screen().Ready()) {
    state.SetLabel(Screen().Label());
    if (perMegapixel) CountPerMegapixel(state);
    return true;
  }
  state.SkipWithError("needs an X server with a 24-bit screen");
  return false;
}

// A new file of `size` bytes, written in one go, as a capture file is.
void WriteNewFile(const QString& name, const void* data, std::size_t size) {
  const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) std::abort();
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

// One capture as the handler takes it, its bands run through `run`.
void Capture(XcbScreenGrabber& grabber, TPixelFormat format, bool jpeg, const QString& name,
             const TTaskRunner& run = ProgramRunner()) {
  std::unique_ptr<TBitmap> image = GrabImage(grabber, 1, /*shared=*/true);
  SetPixelFormat(*image, format, run);
  image->OwnPixels();
  if (jpeg) {
    SaveJpegToFile(*image, name, run);
  } else {
    SaveBitmapToFile(*image, name);
  }
}

// Floor: the server's copy of the screen into the shared segment, nothing else.
void BM_FloorShmGrab(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  XcbScreenGrabber grabber;
  const TRect screen = Screen().Rect();
  for (auto _ : state) {
    TBitmap image(screen.width, screen.height, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
    grabber.GrabShared(screen, image);
    benchmark::DoNotOptimize(image.ScanLine(0));
  }
}
BENCHMARK(BM_FloorShmGrab)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same grab after a rest: the part of BM_CaptureAfterIdle that the segment's pages cost.
void BM_ShmGrabAfterIdle(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  XcbScreenGrabber grabber;
  TLinuxProcessMemory memory;
  const TRect screen = Screen().Rect();
  for (auto _ : state) {
    state.PauseTiming();
    grabber.Rest();
    memory.GiveBackIdle();
    state.ResumeTiming();
    TBitmap image(screen.width, screen.height, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
    grabber.GrabShared(screen, image);
    benchmark::DoNotOptimize(image.ScanLine(0));
  }
}
BENCHMARK(BM_ShmGrabAfterIdle)->UseRealTime()->Unit(benchmark::kMillisecond);

// Floor: the grab, then a buffer of the 24-bit file's size written to a new file.
void BM_FloorBmp24(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  XcbScreenGrabber grabber;
  const TRect screen = Screen().Rect();
  const std::vector<std::uint8_t> file(54 + std::size_t(RowStride(screen.width, 24)) * screen.height, 7);
  TFreshNames names("bmp");
  for (auto _ : state) {
    const QString name = names.NextUntimed(state);
    TBitmap image(screen.width, screen.height, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
    grabber.GrabShared(screen, image);
    WriteNewFile(name, file.data(), file.size());
  }
}
BENCHMARK(BM_FloorBmp24)->UseRealTime()->Unit(benchmark::kMillisecond);

// Floor: the grab, libjpeg-turbo's encoding on one thread straight from the segment, the write.
void BM_FloorJpeg(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  XcbScreenGrabber grabber;
  const TRect screen = Screen().Rect();
  TFreshNames names("jpg");
  for (auto _ : state) {
    const QString name = names.NextUntimed(state);
    TBitmap image(screen.width, screen.height, TPixelFormat::pfDevice, TBitmap::Uninitialized{});
    grabber.GrabShared(screen, image);
    TJpegBuffer buffer;
    int code = 0;
    EncodeJpegBand(screen.width, {0, screen.height}, 0, TJpegInput::Bgrx, BitmapJpegRow, &image,
                   buffer, code);
    WriteNewFile(name, buffer.data, buffer.size);
  }
}
BENCHMARK(BM_FloorJpeg)->UseRealTime()->Unit(benchmark::kMillisecond);

// Whole BMP captures at each depth, the nearest-colour index already built.
void BM_CaptureBmp(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  const TPixelFormat format = FormatOf(state.range(0));
  PrepareColorMatching(format, ProgramRunner());
  XcbScreenGrabber grabber;
  TFreshNames names("bmp");
  for (auto _ : state) {
    const QString name = names.NextUntimed(state);
    Capture(grabber, format, false, name);
  }
}
BENCHMARK(BM_CaptureBmp)->ArgName("bits")->Arg(24)->Arg(8)->Arg(4)->Arg(1)->Arg(16)->Arg(32)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CaptureJpeg(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  XcbScreenGrabber grabber;
  TFreshNames names("jpg");
  for (auto _ : state) {
    const QString name = names.NextUntimed(state);
    Capture(grabber, TPixelFormat::pf24bit, true, name);
  }
}
BENCHMARK(BM_CaptureJpeg)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first capture after a minute without one, when the program has let go of the grabber's
// segment and trimmed its heap: the segment is made again during the capture.
void BM_CaptureAfterIdle(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  const bool jpeg = state.range(0) == 1;
  const TPixelFormat format = FormatOf(state.range(1));
  PrepareColorMatching(format, ProgramRunner());
  XcbScreenGrabber grabber;
  TLinuxProcessMemory memory;
  TFreshNames names(jpeg ? "jpg" : "bmp");
  for (auto _ : state) {
    state.PauseTiming();
    const QString name = names.Next();
    grabber.Rest();
    memory.GiveBackIdle();
    state.ResumeTiming();
    Capture(grabber, format, jpeg, name);
  }
}
BENCHMARK(BM_CaptureAfterIdle)->ArgNames({"jpeg", "bits"})->Args({0, 24})->Args({0, 8})
    ->Args({1, 24})->UseRealTime()->Unit(benchmark::kMillisecond);

// For the record: 24-bit BMP and JPEG captures on 2 to 16 threads (the asking one included).
void BM_CaptureThreads(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  const bool jpeg = state.range(0) == 1;
  TWorkerPool workers(int(state.range(1)) - 1);
  const TTaskRunner run = workers.Runner();
  XcbScreenGrabber grabber;
  TFreshNames names(jpeg ? "jpg" : "bmp");
  for (auto _ : state) {
    const QString name = names.NextUntimed(state);
    Capture(grabber, TPixelFormat::pf24bit, jpeg, name, run);
  }
}
BENCHMARK(BM_CaptureThreads)
    ->ArgNames({"jpeg", "threads"})
    ->ArgsProduct({{0, 1}, {2, 4, 8, 16}})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// The first BMP capture of a new process, from the press to the complete file, connection and
// shared segment included: at 24 bits, and at 8 bits with the nearest-colour index left to the
// first capture or, as the program does, built at start-up (the capture comes a second later).
constexpr const char* kColdOption = "--cold-capture=";

int RunColdCapture(const std::string& mode) {
  XcbScreenGrabber grabber;
  const TPixelFormat format = mode == "24" ? TPixelFormat::pf24bit : TPixelFormat::pf8bit;
  if (mode == "8, start-up") {
    PrepareColorMatchingInBackground(TPixelFormat::pf8bit, ProgramWorkers());
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  QTemporaryDir dir;
  const auto start = std::chrono::steady_clock::now();
  Capture(grabber, format, false, dir.filePath(QStringLiteral("shot1.bmp")));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", took.count());
  return 0;
}

void BM_CaptureFirstAfterStart(benchmark::State& state) {
  if (!NeedScreen(state, /*perMegapixel=*/false)) return;
  const std::string mode = state.range(0) == 24 ? "24" : state.range(1) ? "8, start-up" : "8";
  const std::string option = std::string(kColdOption) + mode;
  for (auto _ : state) {
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char self[] = "/proc/self/exe";
    std::vector<char> argument(option.begin(), option.end());
    argument.push_back('\0');
    char* argv[] = {self, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char text[64] = {};
    const ssize_t got = ::read(out[0], text, sizeof text - 1);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got <= 0 || status != 0) {
      state.SkipWithError("the child capture failed");
      return;
    }
    state.SetIterationTime(std::atof(text));
  }
}
BENCHMARK(BM_CaptureFirstAfterStart)->ArgNames({"bits", "prebuilt"})->Args({24, 0})->Args({8, 0})
    ->Args({8, 1})->UseManualTime()
    ->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace temirio

int main(int argc, char** argv) {
  // One heap for every thread, as the program has.
  temirio::TLinuxProcessMemory::UseOneHeap();
  if (argc == 2 && std::strncmp(argv[1], temirio::kColdOption, std::strlen(temirio::kColdOption)) == 0) {
    return temirio::RunColdCapture(argv[1] + std::strlen(temirio::kColdOption));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
