// Screen grabs on the X server of $DISPLAY (tools/bench runs this on a 1920x1080 virtual
// desktop): the raw grab, and one whole capture as a hotkey makes it.
#include "Bitmap.h"
#include "BmpFile.h"
#include "XcbScreenGrabber.h"
#include "ZPixmapCopy.h"
#include "main.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace temirio;

namespace {

void SetScreenLabel(benchmark::State& state, const TRect& screen) {
  state.SetLabel(std::to_string(screen.width) + "x" + std::to_string(screen.height));
}

// The screen copied into an image kept between grabs: the X server's transfer plus the copy.
void BM_Grab(benchmark::State& state) {
  XcbScreenGrabber grabber;
  const TRect screen = grabber.PrimaryScreen();
  TBitmap image(screen.width, screen.height);
  for (auto _ : state) {
    grabber.Grab(screen, image);
    benchmark::DoNotOptimize(image.Bits().data());
  }
  SetScreenLabel(state, screen);
}
BENCHMARK(BM_Grab)->Unit(benchmark::kMillisecond);

// The part of a grab done in this process: the screen's pixels from the shared segment into the
// image, for a depth-24 server and for a depth-16 one.
void BM_CopyZPixmap(benchmark::State& state) {
  const bool depth16 = state.range(0) == 16;
  const TZPixmapLayout layout =
      depth16 ? TZPixmapLayout{16, 32, 0xF800, 0x07E0, 0x001F, false} : TZPixmapLayout{};
  std::vector<std::uint8_t> source(static_cast<std::size_t>(ZPixmapStride(layout, 1920)) * 1080);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 37);
  TBitmap image(1920, 1080);
  for (auto _ : state) {
    CopyZPixmap(source.data(), layout, 1920, 1080, image, 0, 0);
    benchmark::DoNotOptimize(image.Bits().data());
  }
  state.SetLabel(depth16 ? "1920x1080, depth 16" : "1920x1080, depth 24");
}
BENCHMARK(BM_CopyZPixmap)->Arg(24)->Arg(16)->Unit(benchmark::kMillisecond);

// A whole-screen capture saved as a 24-bit BMP file: grab, convert, write.
void BM_WholeCapture(benchmark::State& state) {
  XcbScreenGrabber grabber;
  QTemporaryDir folder;
  TRect screen;
  int number = 0;
  for (auto _ : state) {
    // Each capture goes to a new numbered file, as in use.
    const QString file = folder.filePath(QStringLiteral("shot%1.bmp").arg(++number));
    auto image = GrabImage(grabber, 1);
    image->SetPixelFormat(TPixelFormat::pf24bit);
    SaveBitmapToFile(*image, file);
    screen = {0, 0, image->Width(), image->Height()};
  }
  SetScreenLabel(state, screen);
}
BENCHMARK(BM_WholeCapture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
