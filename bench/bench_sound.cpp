// What the capture sound adds to a capture: the restart of the sound (cut off the sound still
// playing, start again) must stay within 1 ms of a capture without sound, however long the
// sound: the wave is read again only when its file changed.
#include "DiskAudio.h"
#include "FakeServices.h"
#include "SdlAudioOutput.h"
#include "WavePlayer.h"
#include "main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace temirio;

namespace {

// A main window on a fake screen, saving BMP files into a temporary folder and sounding a
// one-second wave through SDL's disk driver.
struct SoundBench {
  SoundBench() {
    UseDiskAudio(folder.filePath("played.raw"));
    WriteCountingWave(wave, 48000);
    WriteCountingWave(longWave, 60 * 48000);
    fakes.audio = &sdl;
    window = std::make_unique<TCaptMain>(fakes.Services(), folder.filePath("temirio.ini"));
    window->FormCreate();
    window->CaptureSettings.SavePath = folder.path();
    window->CaptureSettings.SaveFileName = QStringLiteral("shot");
  }
  ~SoundBench() { window->FormCloseQuery(); }

  QTemporaryDir folder;
  QString wave = folder.filePath("capture.wav");       // one second
  QString longWave = folder.filePath("long.wav");     // a minute, 5.8 MB
  FakeServices fakes;
  SdlAudioOutput sdl;
  std::unique_ptr<TCaptMain> window;
};

void BM_Capture(benchmark::State& state) {
  SoundBench bench;
  const QString waveFiles[] = {QString(), bench.wave, bench.longWave};
  bench.window->CaptureSettings.WaveFile = waveFiles[state.range(0)];
  // The first sound opens the device; what is measured is every capture after it.
  bench.window->HookHotKey1HotKey(nullptr, 1);
  for (auto _ : state) bench.window->HookHotKey1HotKey(nullptr, 1);
  const char* labels[] = {"without sound", "with a one-second sound", "with a one-minute sound"};
  state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_Capture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The sound step alone, as a capture runs it while the previous sound still plays.
void BM_RestartSound(benchmark::State& state) {
  SoundBench bench;
  TWavePlayer& player = *bench.window->SoundPlayer;
  player.SetWaveFile(bench.wave);
  player.OpenWave();
  player.PlayWave();
  for (auto _ : state) {
    player.SetWaveFile(bench.wave);
    player.OpenWave();
    player.PlayWave();
  }
}
BENCHMARK(BM_RestartSound)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
