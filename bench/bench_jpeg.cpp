// JPEG encoding alone, without a screen: the program's banded encoding on the capture workers,
// and one compressor over the whole image, which is libjpeg-turbo's single-threaded speed.

#include "Bitmap.h"
#include "DesktopPicture.h"
#include "JpegEncoder.h"
#include "JpegFile.h"
#include "WorkerPool.h"

#include <benchmark/benchmark.h>

namespace temirio {
namespace {

const TBitmap& Picture(std::int64_t width, std::int64_t height) {
  static const TBitmap hd = MakeDesktop(1920, 1080);
  static const TBitmap uhd = MakeDesktop(3840, 2160);
  return width == 1920 && height == 1080 ? hd : uhd;
}

void BM_EncodeJpegOneCompressor(benchmark::State& state) {
  const TBitmap& image = Picture(state.range(0), state.range(1));
  std::size_t size = 0;
  for (auto _ : state) {
    TJpegBuffer buffer;
    int code = 0;
    EncodeJpegBand(image.Width(), {0, image.Height()}, 0, TJpegInput::Bgrx, BitmapJpegRow, &image,
                   buffer, code);
    size = buffer.size;
    benchmark::DoNotOptimize(buffer.data);
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_EncodeJpegOneCompressor)->Args({1920, 1080})->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

// The program's encoding, in bands on the workers; the third argument counts the threads, the
// asking one included.
void BM_EncodeJpegBanded(benchmark::State& state) {
  const TBitmap& image = Picture(state.range(0), state.range(1));
  TWorkerPool workers(int(state.range(2)) - 1);
  const TTaskRunner run = workers.Runner();
  std::size_t size = 0;
  for (auto _ : state) {
    TJpegBuffer buffer;
    EncodeBitmapAsJpeg(image, buffer, run);
    size = buffer.size;
    benchmark::DoNotOptimize(buffer.data);
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_EncodeJpegBanded)
    ->ArgNames({"w", "h", "threads"})
    ->ArgsProduct({{1920}, {1080}, {2, 4, 8, 16}})
    ->ArgsProduct({{3840}, {2160}, {2, 4, 8, 16}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace temirio

BENCHMARK_MAIN();
