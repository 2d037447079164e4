// Colour-depth conversion and BMP writing at full-screen sizes, on a picture made to look like
// a desktop: a gradient wallpaper, windows with gradient title bars and anti-aliased text, a
// noisy photo in one window (the worst case for the nearest-colour cache) and a flat task bar.

#include "Bitmap.h"
#include "BmpFile.h"
#include "ColorConversion.h"
#include "FreshNames.h"
#include "NearestColor.h"
#include "Palettes.h"
#include "PixelFormats.h"
#include "ProgramWorkers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <random>

namespace temirio {
namespace {

void Put(TBitmap& b, int x, int y, int r, int g, int blue) {
  std::uint8_t* p = b.ScanLine(y) + 4 * x;
  p[0] = static_cast<std::uint8_t>(std::clamp(blue, 0, 255));
  p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
  p[2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
  p[3] = 0;
}

void Window(TBitmap& b, int left, int top, int width, int height, bool photo, std::mt19937& random) {
  const int right = std::min(left + width, b.Width()), bottom = std::min(top + height, b.Height());
  std::uniform_int_distribution<int> percent(0, 99), noise(-24, 24);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const int u = x - left, v = y - top;
      if (v < 24) {
        Put(b, x, y, 30 + u * 60 / width, 60 + u * 120 / width, 140 + u * 100 / width);  // title
      } else if (photo && u > 16 && u < width / 2 && v > 40 && v < height - 16) {
        Put(b, x, y, 90 + u * 120 / width + noise(random), 120 + v * 80 / height + noise(random),
            60 + noise(random));
      } else {
        // Text lines of 12 pixels with 6 between; ink in a few anti-aliased shades.
        const bool textLine = (v - 40) % 18 < 12 && u > 16 && u < width - 16 && v > 40;
        const int ink = textLine && percent(random) < 25 ? 64 * (percent(random) % 4) : 255;
        Put(b, x, y, ink, ink, ink);
      }
    }
  }
}

TBitmap Screenshot(int width, int height) {
  TBitmap b(width, height, TPixelFormat::pfDevice);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) Put(b, x, y, 20 + 60 * y / height, 80 + 100 * x / width, 160);
  }
  std::mt19937 random(7);
  Window(b, width / 20, height / 20, width / 2, height * 2 / 3, false, random);
  Window(b, width * 2 / 5, height / 4, width / 2, height / 2, true, random);
  for (int y = height - 40; y < height; ++y) {
    for (int x = 0; x < width; ++x) Put(b, x, y, 192, 192, 192);
  }
  return b;
}

const TBitmap& Source(int width, int height) {
  static const TBitmap hd = Screenshot(1920, 1080);
  static const TBitmap uhd = Screenshot(3840, 2160);
  return width == 1920 && height == 1080 ? hd : uhd;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    b->Args({bits, 1920, 1080});
    b->Args({bits, 3840, 2160});
  }
  b->ArgNames({"bits", "w", "h"})->Unit(benchmark::kMillisecond);
  // The machine is shared: with --benchmark_repetitions the fastest run is the fairest figure.
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// The grab's copy is not timed; the nearest-colour index is the one embedded in the program.
void BM_Convert(benchmark::State& state) {
  const TBitmap& source = Source(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const TPixelFormat format = FormatOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TBitmap image = source;
    state.ResumeTiming();
    SetPixelFormat(image, format, ProgramRunner());
    benchmark::DoNotOptimize(image.Bits().data());
  }
}
BENCHMARK(BM_Convert)->Apply(Sizes);

// The complete nearest-colour index of a palette, as the build makes the program's and the tests
// make their palettes'.
void BM_NearestColorIndex(benchmark::State& state) {
  const std::vector<TRGBQuad>& palette = state.range(0) == 8 ? HalftonePalette256() : StandardPalette16();
  for (auto _ : state) {
    // The index's memory is what the heap holds more while it lives.
    const std::size_t before = ::mallinfo2().uordblks;
    TNearestColor matcher(palette);
    benchmark::DoNotOptimize(&matcher);
    state.counters["index_bytes"] = static_cast<double>(::mallinfo2().uordblks - before);
  }
}
BENCHMARK(BM_NearestColorIndex)->ArgName("bits")->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_SaveBmp(benchmark::State& state) {
  TBitmap image = Source(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  SetPixelFormat(image, FormatOf(state.range(0)), ProgramRunner());
  TFreshNames names("bmp");
  for (auto _ : state) {
    const QString name = names.NextUntimed(state);
    SaveBitmapToFile(image, name);
  }
}
BENCHMARK(BM_SaveBmp)->Apply(Sizes);

// A whole 24-bit capture after the grab: copy of the grabbed pixels, conversion, file.
void BM_CaptureToBmp24(benchmark::State& state) {
  const TBitmap& source = Source(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TFreshNames names("bmp");
  for (auto _ : state) {
    const QString name = names.NextUntimed(state);
    TBitmap image = source;
    SetPixelFormat(image, TPixelFormat::pf24bit, ProgramRunner());
    SaveBitmapToFile(image, name);
  }
}
BENCHMARK(BM_CaptureToBmp24)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace temirio

BENCHMARK_MAIN();
