#include "DiskAudio.h"
#include "ErrorDisplay.h"
#include "FakeServices.h"
#include "QStringPrinter.h"
#include "SdlAudioOutput.h"
#include "TestFiles.h"
#include "WavePlayer.h"
#include "main.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A sound that cannot be played costs the capture nothing: it is saved and numbered, and the
// sound's error is shown once the capture is done, once for each file and cause.
TEST_F(CaptureSoundTest, AnUnplayableSoundKeepsTheCaptureAndIsShownOncePerFileAndCause) {
  const QString notAWave = folder.filePath("text.wav");
  WriteFile(notAWave, "a text file named like a wave");
  const QString otherWave = folder.filePath("other.wav");
  WriteCountingWave(otherWave, kFrames);
  // The texts of the dialog's preview: what failed, and SDL's detail after it.
  const QString noRiff = QStringLiteral(
      "サウンド ファイル %1 を読み込めません: Could not find RIFF or WAVE identifiers (not a Waveform file)")
      .arg(notAWave);
  const QString noDriver =
      QStringLiteral("オーディオ デバイスを開けません: Audio target 'nosuchdriver' not available.");
  struct Step {
    const char* driver;
    QString waveFile;
    QString box;  // empty: no box
  };
  const Step steps[] = {
      {"disk", notAWave, noRiff},
      {"disk", notAWave, {}},  // the same file and cause again
      {"disk", wave, {}},      // a sound that plays ...
      {"disk", notAWave, noRiff},  // ... makes the next failure news again
      {"nosuchdriver", notAWave, {}},  // the file fails before a device is asked for
      {"nosuchdriver", wave, noDriver},
      {"nosuchdriver", wave, {}},
      {"nosuchdriver", otherWave, noDriver},  // another file with the same cause
  };
  int number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << ++number << " " << step.driver);
    qputenv("SDL_AUDIODRIVER", step.driver);
    window->CaptureSettings.WaveFile = step.waveFile;
    fakes.messages.boxes.clear();
    Capture();
    EXPECT_TRUE(fakes.messages.boxes.empty()) << "shown before the capture was done";
    EXPECT_EQ(window->CaptureCount, number);
    EXPECT_TRUE(Saved(number));
    QCoreApplication::processEvents();
    if (step.box.isEmpty()) {
      EXPECT_TRUE(fakes.messages.boxes.empty());
    } else {
      ASSERT_EQ(fakes.messages.boxes.size(), 1u);
      EXPECT_EQ(fakes.messages.boxes[0].text, step.box);
      EXPECT_EQ(fakes.messages.boxes[0].icon, MessageIcon::Error);
    }
    if (window->SoundPlayer->State() == TWavePlayerState::Playing) {
      window->SoundPlayer->StopWave();
    }
  }
}

// Keeps a test from hanging on a FIFO that someone opened for reading and waits on: after a
// patience far beyond what a capture takes, it opens the FIFO for writing and closes it again,
// which ends the wait, and notes that it had to.
class FifoRescue {
 public:
  explicit FifoRescue(const QString& fifo)
      : path_(QFile::encodeName(fifo)), thread_([this] { Watch(); }) {}
  ~FifoRescue() { Finish(); }

  // Stops watching; true when a reader had to be freed.
  bool Finish() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return rescued_;
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(2), [this] { return done_; })) {
      // Opening for writing without blocking works only while a reader has it open.
      const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        rescued_ = true;
        ::close(fd);
      }
    }
  }

  QByteArray path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> rescued_ = false;
  std::thread thread_;
};

// Only a regular file is a sound file: anything else is the sound's error, and the capture goes
// on without waiting for it.
TEST_F(CaptureSoundTest, ASoundFileThatIsNoRegularFileIsTheSoundsError) {
  const QString fifo = folder.filePath("fifo.wav");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  int number = 0;
  for (const QString& name : {fifo, QStringLiteral("/dev/zero")}) {
    SCOPED_TRACE(name.toStdString());
    window->CaptureSettings.WaveFile = name;
    fakes.messages.boxes.clear();
    FifoRescue rescue(fifo);
    Capture();
    EXPECT_FALSE(rescue.Finish()) << "the capture waited for a writer";
    EXPECT_EQ(window->CaptureCount, ++number);
    EXPECT_TRUE(Saved(number));
    QCoreApplication::processEvents();
    EXPECT_EQ(fakes.messages.Texts(),
              (std::vector<QString>{
                  QStringLiteral("サウンド ファイル %1 は通常のファイルではありません.").arg(name)}));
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
