#include "DiskAudio.h"
#include "ErrorDisplay.h"
#include "FakeServices.h"
#include "QStringPrinter.h"
#include "SdlAudioOutput.h"
#include "WavePlayer.h"
#include "main.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace temirio {
namespace {

constexpr int kFrames = 24000;  // half a second

// The main window on fake desktop services, its captures sounding through SDL's disk driver.
class CaptureSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    UseDiskAudio(diskFile);
    WriteCountingWave(wave, kFrames);
    fakes.audio = &sdl;
    window = std::make_unique<TCaptMain>(fakes.Services(), folder.filePath("temirio.ini"));
    window->FormCreate();
    fakes.messages.boxes.clear();  // the welcome message of a first start
    window->CaptureSettings.SavePath = folder.path();
    window->CaptureSettings.SaveFileName = QStringLiteral("shot");
    window->CaptureSettings.WaveFile = wave;
  }

  void Capture() {
    RunGuarded(fakes.messages, [&] { window->HookHotKey1HotKey(nullptr, 1); });
  }
  bool Saved(int number) const {
    return QFileInfo::exists(folder.filePath(QStringLiteral("shot%1.bmp").arg(number)));
  }
  bool SoundEnded() const { return window->SoundPlayer->State() == TWavePlayerState::Open; }

  QTemporaryDir folder;
  QString diskFile = folder.filePath("played.raw");
  QString wave = folder.filePath("capture.wav");
  FakeServices fakes;
  SdlAudioOutput sdl;
  std::unique_ptr<TCaptMain> window;
};

TEST_F(CaptureSoundTest, EveryCaptureSoundsTheWaveFromItsBeginning) {
  Capture();
  EXPECT_TRUE(Saved(1));
  ASSERT_TRUE(WaitFor([&] { return HasSound(diskFile); }));
  Capture();  // while the first sound still plays
  EXPECT_TRUE(Saved(2));
  ASSERT_TRUE(WaitFor([&] { return SoundEnded(); }));
  window->FormCloseQuery();
  EXPECT_EQ(window->SoundPlayer, nullptr);
  EXPECT_TRUE(fakes.messages.boxes.empty());

  ExpectRestartedOnce(diskFile, kFrames);
}

TEST_F(CaptureSoundTest, ClosingTheMainWindowStopsTheSound) {
  Capture();
  ASSERT_TRUE(WaitFor([&] { return HasSound(diskFile); }));
  window->FormCloseQuery();
  const std::vector<TSoundRun> runs = SoundRuns(diskFile);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_LT(runs[0].last, kFrames);
  // Later captures go on without sound.
  Capture();
  EXPECT_TRUE(Saved(2));
  EXPECT_TRUE(fakes.messages.boxes.empty());
}

// A sound that cannot be played ends the capture before it is numbered: no file, and the next
// capture is number 1 again.
TEST_F(CaptureSoundTest, AnUnplayableSoundStopsTheCaptureWithTheLibraryText) {
  struct Case {
    const char* driver;
    QByteArray waveContent;  // empty: the counting wave
    QString boxText;
  };
  const Case cases[] = {
      // ")" sorts before ".", so the box adds no full stop.
      {"disk", "a text file named like a wave",
       QStringLiteral("Could not find RIFF or WAVE identifiers (not a Waveform file)")},
      // No usable audio at all.
      {"nosuchdriver", {}, QStringLiteral("Audio target 'nosuchdriver' not available.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    qputenv("SDL_AUDIODRIVER", c.driver);
    if (!c.waveContent.isEmpty()) {
      QFile file(wave);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.waveContent);
    }
    fakes.messages.boxes.clear();
    Capture();
    ASSERT_EQ(fakes.messages.boxes.size(), 1u);
    EXPECT_EQ(fakes.messages.boxes[0].text, c.boxText);
    EXPECT_EQ(fakes.messages.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(window->CaptureCount, 0);
    EXPECT_FALSE(Saved(1));
    EXPECT_EQ(window->SoundPlayer->State(), TWavePlayerState::Closed);
    WriteCountingWave(wave, kFrames);
  }
}

TEST_F(CaptureSoundTest, NoSoundWithoutAWaveFile) {
  fakes.audio = &fakes.fakeAudio;
  TCaptMain quiet(fakes.Services(), folder.filePath("quiet.ini"));
  quiet.FormCreate();
  quiet.CaptureSettings.SavePath = folder.path();
  quiet.CaptureSettings.SaveFileName = QStringLiteral("shot");
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.wav")));
  fakes.messages.boxes.clear();
  for (const QString& name : {QString(), folder.filePath("missing.wav"), folder.filePath("folder.wav")}) {
    quiet.CaptureSettings.WaveFile = name;
    quiet.HookHotKey1HotKey(nullptr, 1);
  }
  EXPECT_EQ(quiet.CaptureCount, 3);
  EXPECT_TRUE(Saved(3));
  EXPECT_TRUE(fakes.fakeAudio.loads.empty());
  EXPECT_TRUE(fakes.messages.boxes.empty());
}

}  // namespace
}  // namespace temirio
