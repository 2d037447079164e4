// Whole captures of the X server of $DISPLAY as a hotkey makes them (grab, convert, save to a
// new file), each beside its floor measured in the same run: the shared-memory grab alone,
// writing a buffer of the file's size to a new file, and libjpeg-turbo's single-threaded
// encoding of the same image. The screen shows the benchmarks' desktop picture; tools/bench runs
// this at 1920x1080, then the whole-screen captures at 8K (7680x4320) and on three monitors side
// by side (11520x2160), and TEMIRIO_SCREEN=3840x2160x24 tools/bench all of it at 4K. per_MP is
// the time per million pixels of the screen, the same at every size where a capture scales.
#include "BenchScreen.h"
#include "Bitmap.h"
#include "BmpFile.h"
#include "ColorConversion.h"
#include "Exception.h"
#include "FreshNames.h"
#include "ImageFile.h"
#include "JpegEncoder.h"
#include "JpegFile.h"
#include "LinuxProcessMemory.h"
#include "main.h"
#include "PixelFormats.h"
#include "ProgramWorkers.h"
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
#include <future>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace temirio {
namespace {

// One capture as the handler takes it, its bands run through `run`.
void Capture(XcbScreenGrabber& grabber, TPixelFormat format, bool jpeg, const QString& name,
             const TTaskRunner& run = ProgramRunner()) {
  std::unique_ptr<TBitmap> image = GrabImage(grabber, 1, /*shared=*/true);
  if (ConvertsBeforeSaving(jpeg ? TSaveType::JPG : TSaveType::BMP, format)) {
    SetPixelFormat(*image, format, run);
  }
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
  const std::vector<std::uint8_t> file = Bmp24FileOfScreen();
  TFreshNames names("bmp");
  for (auto _ : state) FloorBmp24(grabber, file, names.NextUntimed(state));
}
BENCHMARK(BM_FloorBmp24)->UseRealTime()->Unit(benchmark::kMillisecond);

// Floor: the grab, libjpeg-turbo's encoding on one thread straight from the segment, the write.
void BM_FloorJpeg(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  XcbScreenGrabber grabber;
  TFreshNames names("jpg");
  for (auto _ : state) FloorJpeg(grabber, names.NextUntimed(state));
}
BENCHMARK(BM_FloorJpeg)->UseRealTime()->Unit(benchmark::kMillisecond);

// Whole BMP captures at each depth.
void BM_CaptureBmp(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  const TPixelFormat format = FormatOf(state.range(0));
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

// The phases of a 24-bit capture as the hotkey's handler runs them, from the press: the
// request for the pixels (after the workers are woken, with awake 1), the pixels in the
// segment, the bands converted (and, for JPEG, encoded), the file written and closed. Each
// capture comes 100 ms after the one before, as presses do, so the workers and the cores have
// gone idle; with awake 0 the workers are left asleep until the bands are handed out. The
// counters give each phase's share in milliseconds; the time is the whole capture.
void BM_CapturePhases(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  using TClock = std::chrono::steady_clock;
  const bool jpeg = state.range(0) == 1;
  const bool awake = state.range(1) == 1;
  XcbScreenGrabber grabber;
  TFreshNames names(jpeg ? "jpg" : "bmp");
  const auto ms = [](TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double request = 0, pixels = 0, bands = 0, file = 0;
  for (auto _ : state) {
    const QString name = names.Next();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const TClock::time_point press = TClock::now();
    std::optional<TWorkerPool::TAwake> workersAwake;
    if (awake) workersAwake.emplace(ProgramWorkers());
    const TClock::time_point requested = TClock::now();
    std::unique_ptr<TBitmap> image = GrabImage(grabber, 1, /*shared=*/true);
    const TClock::time_point grabbed = TClock::now();
    if (!jpeg) SetPixelFormat(*image, TPixelFormat::pf24bit, ProgramRunner());
    TClock::time_point converted;
    if (jpeg) {
      // SaveJpegToFile's steps, timed one by one, from the grab's own pixels as the handler
      // encodes a 24-bit capture.
      TImageFile out(name);
      TJpegBuffer buffer;
      EncodeBitmapAsJpeg(*image, buffer, ProgramRunner());
      converted = TClock::now();
      out.Write(buffer.data, buffer.size);
      out.Commit();
    } else {
      converted = TClock::now();
      SaveBitmapToFile(*image, name);
    }
    const TClock::time_point closed = TClock::now();
    request += ms(requested - press);
    pixels += ms(grabbed - requested);
    bands += ms(converted - grabbed);
    file += ms(closed - converted);
    state.SetIterationTime(std::chrono::duration<double>(closed - press).count());
  }
  const auto average = [](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
  state.counters["1_request_ms"] = average(request);
  state.counters["2_pixels_ms"] = average(pixels);
  state.counters["3_bands_ms"] = average(bands);
  state.counters["4_file_ms"] = average(file);
}
BENCHMARK(BM_CapturePhases)->ArgNames({"jpeg", "awake"})->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// Whether a BMP capture that writes its first bands while the later ones convert could pay, at
// best: with overlap 0 the 24-bit conversion of the grab and the file's write follow each other,
// as the handler does them; with overlap 1 the same conversion runs on the workers while this
// thread writes an image already converted, so the time is that of the longer of the two, with
// what each takes from the other (cores, memory bandwidth). A real overlap could start its write
// only once the first band is done. Each capture follows 100 ms of rest, as presses do.
void BM_BmpWriteBesideConversion(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  const bool overlap = state.range(0) == 1;
  XcbScreenGrabber grabber;
  TFreshNames names("bmp");
  std::unique_ptr<TBitmap> converted = GrabImage(grabber, 1, /*shared=*/true);
  SetPixelFormat(*converted, TPixelFormat::pf24bit, ProgramRunner());
  for (auto _ : state) {
    state.PauseTiming();
    const QString name = names.Next();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const TWorkerPool::TAwake awake = ProgramWorkers().KeepAwake();
    std::unique_ptr<TBitmap> image = GrabImage(grabber, 1, /*shared=*/true);
    state.ResumeTiming();
    if (overlap) {
      std::future<void> conversion = ProgramWorkers().Post(
          [&] { SetPixelFormat(*image, TPixelFormat::pf24bit, ProgramRunner()); });
      SaveBitmapToFile(*converted, name);
      conversion.get();
    } else {
      SetPixelFormat(*image, TPixelFormat::pf24bit, ProgramRunner());
      SaveBitmapToFile(*image, name);
    }
  }
}
BENCHMARK(BM_BmpWriteBesideConversion)->ArgName("overlap")->Arg(0)->Arg(1)->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// The first capture after a minute without one, when the program has let go of the grabber's
// segment and trimmed its heap: the segment is made again during the capture.
void BM_CaptureAfterIdle(benchmark::State& state) {
  if (!NeedScreen(state)) return;
  const bool jpeg = state.range(0) == 1;
  const TPixelFormat format = FormatOf(state.range(1));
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
// shared segment included: at 24 bits, and at 8 bits, whose first capture reads the pages of the
// embedded nearest-colour index that it needs.
constexpr const char* kColdOption = "--cold-capture=";

int RunColdCapture(const std::string& mode) {
  XcbScreenGrabber grabber;
  const TPixelFormat format = mode == "24" ? TPixelFormat::pf24bit : TPixelFormat::pf8bit;
  QTemporaryDir dir;
  const auto start = std::chrono::steady_clock::now();
  Capture(grabber, format, false, dir.filePath(QStringLiteral("shot1.bmp")));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", took.count());
  return 0;
}

void BM_CaptureFirstAfterStart(benchmark::State& state) {
  if (!NeedScreen(state, /*perMegapixel=*/false)) return;
  const std::string mode = state.range(0) == 24 ? "24" : "8";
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
BENCHMARK(BM_CaptureFirstAfterStart)->ArgName("bits")->Arg(24)->Arg(8)->UseManualTime()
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
