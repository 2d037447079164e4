#include "DiskAudio.h"
#include "FakeAudioOutput.h"
#include "QStringPrinter.h"
#include "SdlAudioOutput.h"
#include "TestFiles.h"
#include "WavePlayer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace temirio {
namespace {

constexpr int kFrames = 24000;  // half a second
constexpr int kLongFrames = 32000;  // near the most a 16-bit counting wave can hold

// SDL's audio threads in this process: each open device has one, which wakes for every buffer
// it fills, sound or silence.
int AudioThreads() {
  int threads = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("SDLAudio")) ++threads;
  }
  return threads;
}

// Players on SDL's disk driver, each sound written to a file in a temporary folder.
class WavePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    UseDiskAudio(diskFile);
    WriteCountingWave(wave, kFrames);
  }

  static void Start(TWavePlayer& sound, const QString& file) {
    sound.SetWaveFile(file);
    sound.OpenWave();
    sound.PlayWave();
  }

  static bool Ended(const TWavePlayer& sound) { return sound.State() == TWavePlayerState::Open; }

  QTemporaryDir folder;
  QString diskFile = folder.filePath("played.raw");
  QString wave = folder.filePath("beep.wav");
  SdlAudioOutput output;
  TWavePlayer player{output, nullptr};
};

TEST_F(WavePlayerTest, PlaysInTheBackgroundAndNotesTheEndOnTheGuiThread) {
  QThread* noticedOn = nullptr;
  QObject::connect(&player, &TWavePlayer::Notify, [&] { noticedOn = QThread::currentThread(); });

  Start(player, wave);
  EXPECT_EQ(player.State(), TWavePlayerState::Playing);
  ASSERT_TRUE(WaitFor([&] { return Ended(player); }));
  EXPECT_EQ(player.NotifyValue(), TMPNotifyValues::nvSuccessful);
  EXPECT_EQ(noticedOn, QThread::currentThread());

  // The device stays open after the end, so stopping is still fine.
  EXPECT_NO_THROW(player.StopWave());
  EXPECT_EQ(player.State(), TWavePlayerState::Open);
  player.CloseWave();
  EXPECT_EQ(player.State(), TWavePlayerState::Closed);
  EXPECT_EQ(SoundRuns(diskFile), (std::vector<TSoundRun>{{1, kFrames}}));
}

TEST_F(WavePlayerTest, OpeningAgainWhilePlayingRestartsFromTheBeginning) {
  Start(player, wave);
  ASSERT_TRUE(WaitFor([&] { return HasSound(diskFile); }));
  Start(player, wave);
  ASSERT_TRUE(WaitFor([&] { return Ended(player); }));
  player.CloseWave();

  ExpectRestartedOnce(diskFile, kFrames);
}

TEST_F(WavePlayerTest, StopCutsTheSoundOff) {
  Start(player, wave);
  ASSERT_TRUE(WaitFor([&] { return HasSound(diskFile); }));
  player.StopWave();
  EXPECT_EQ(player.State(), TWavePlayerState::Open);
  EXPECT_EQ(player.NotifyValue(), TMPNotifyValues::nvAborted);
  QThread::msleep(600);  // longer than what was left of the sound
  player.CloseWave();

  const std::vector<TSoundRun> runs = SoundRuns(diskFile);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_LT(runs[0].last, kFrames);
}

TEST_F(WavePlayerTest, PlayAndStopNeedAnOpenDevice) {
  QFile notAWave(folder.filePath("notes.wav"));
  ASSERT_TRUE(notAWave.open(QIODevice::WriteOnly));
  notAWave.write("just some text, not a wave");
  notAWave.close();

  const std::vector<std::function<void(TWavePlayer&)>> situations = {
      [](TWavePlayer&) {},  // never opened
      [&](TWavePlayer& p) {  // the latest open failed
        p.SetWaveFile(notAWave.fileName());
        EXPECT_THROW(p.OpenWave(), EMCIDeviceError);
      },
      [&](TWavePlayer& p) {  // closed after a play
        Start(p, wave);
        p.CloseWave();
      },
  };
  for (const auto& reachSituation : situations) {
    TWavePlayer fresh(output, nullptr);
    reachSituation(fresh);
    EXPECT_EQ(fresh.State(), TWavePlayerState::Closed);
    for (auto operation : {&TWavePlayer::PlayWave, &TWavePlayer::StopWave}) {
      try {
        (fresh.*operation)();
        ADD_FAILURE() << "no error";
      } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("MCI デバイスがありません"));
      }
    }
  }
}

TEST_F(WavePlayerTest, AFileThatIsNotAWaveSaysSoWithTheLibraryTextAndClosesThePlayer) {
  const QString text = folder.filePath("text.wav");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("a text file named like a wave");
  file.close();

  Start(player, wave);
  player.SetWaveFile(text);
  try {
    player.OpenWave();
    FAIL() << "no error";
  } catch (const EMCIDeviceError& error) {
    EXPECT_EQ(error.Message(),
              QStringLiteral("サウンド ファイル %1 を読み込めません: "
                             "Could not find RIFF or WAVE identifiers (not a Waveform file)")
                  .arg(text));
  }
  EXPECT_EQ(player.State(), TWavePlayerState::Closed);
}

// Standard error of this process, sent to a file while the object lives.
class CapturedStderr {
 public:
  explicit CapturedStderr(const QString& file) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStderr() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

 private:
  int saved_ = -1;
};

// ALSA with a device it does not have, as on a machine without a sound card: the box says in
// Japanese what failed, with SDL's detail after it, and libasound's own lines stay off standard
// error.
TEST_F(WavePlayerTest, AnAudioDeviceThatCannotBeOpenedSaysSoAndLeavesStandardErrorQuiet) {
  qputenv("SDL_AUDIODRIVER", "alsa");
  qputenv("AUDIODEV", "temirio_no_such_device");
  const QString errors = folder.filePath("stderr.txt");
  QString message;
  {
    const CapturedStderr captured(errors);
    player.SetWaveFile(wave);
    try {
      player.OpenWave();
    } catch (const EMCIDeviceError& error) {
      message = error.Message();
    }
  }
  qunsetenv("AUDIODEV");
  EXPECT_EQ(message.toStdString(),
            "オーディオ デバイスを開けません: ALSA: Couldn't open audio device: No such file or directory");
  EXPECT_EQ(ReadFile(errors).toStdString(), "");
  EXPECT_EQ(player.State(), TWavePlayerState::Closed);
}

TEST_F(WavePlayerTest, TwoPlayersPlayIndependently) {
  const QString longWave = folder.filePath("long.wav");
  WriteCountingWave(longWave, kLongFrames);
  const QString mainFile = folder.filePath("main.raw");
  const QString dialogFile = folder.filePath("dialog.raw");
  TWavePlayer dialog(output, nullptr);

  UseDiskAudio(mainFile);
  Start(player, longWave);
  UseDiskAudio(dialogFile);
  Start(dialog, wave);
  ASSERT_TRUE(WaitFor([&] { return HasSound(dialogFile); }));
  dialog.StopWave();
  dialog.CloseWave();
  EXPECT_EQ(player.State(), TWavePlayerState::Playing);
  ASSERT_TRUE(WaitFor([&] { return Ended(player); }));
  player.CloseWave();

  EXPECT_EQ(SoundRuns(mainFile), (std::vector<TSoundRun>{{1, kLongFrames}}));
  const std::vector<TSoundRun> preview = SoundRuns(dialogFile);
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_LT(preview[0].last, kFrames);
}

TEST_F(WavePlayerTest, AnIdlePlayerLeavesNoAudioThreadRunning) {
  EXPECT_EQ(AudioThreads(), 0);
  // Twice: the next sound opens a device anew (and the disk driver starts its file anew).
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Start(player, wave);
    ASSERT_TRUE(WaitFor([&] { return Ended(player); }));
    EXPECT_EQ(AudioThreads(), 1) << "closed at once, before a capture that may follow";
    ASSERT_TRUE(WaitFor([&] { return AudioThreads() == 0; }));
    EXPECT_EQ(player.State(), TWavePlayerState::Open);
    EXPECT_EQ(SoundRuns(diskFile), (std::vector<TSoundRun>{{1, kFrames}}));
  }
}

// The player's own rules, on a back end that sounds nothing.
class WavePlayerLogicTest : public ::testing::Test {
 protected:
  void Start() {
    player.SetWaveFile(QStringLiteral("beep.wav"));
    player.OpenWave();
    player.PlayWave();
  }

  FakeAudioOutput output;
  TWavePlayer player{output, nullptr};
};

TEST_F(WavePlayerLogicTest, BackEndWithoutErrorTextGivesUnknownError) {
  for (bool failOpen : {false, true}) {
    FakeAudioOutput failing;
    (failOpen ? failing.openError : failing.loadError) = QString();
    TWavePlayer p(failing, nullptr);
    p.SetWaveFile(QStringLiteral("beep.wav"));
    try {
      p.OpenWave();
      ADD_FAILURE() << "no error";
    } catch (const EMCIDeviceError& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("原因不明のエラー"));
    }
  }
}

TEST_F(WavePlayerLogicTest, KeepsItsDeviceWhileTheFormatStaysTheSame) {
  Start();
  Start();
  EXPECT_EQ(output.opens, 1);
  EXPECT_EQ(output.closes, 0);
  EXPECT_EQ(output.plays, (std::vector<std::size_t>{0, 0}));

  output.format.frequency = 44100;
  Start();
  EXPECT_EQ(output.opens, 2);
  EXPECT_EQ(output.closes, 1);
}

TEST_F(WavePlayerLogicTest, TheEndOfASoundAlreadyCutOffChangesNothing) {
  Start();
  Start();
  output.endings[0]();
  QCoreApplication::processEvents();
  EXPECT_EQ(player.State(), TWavePlayerState::Playing);
  output.endings[1]();
  QCoreApplication::processEvents();
  EXPECT_EQ(player.State(), TWavePlayerState::Open);
  EXPECT_EQ(player.NotifyValue(), TMPNotifyValues::nvSuccessful);
}

TEST_F(WavePlayerLogicTest, PlayGoesOnFromWhereTheSoundStopped) {
  Start();
  player.StopWave();
  player.PlayWave();
  EXPECT_EQ(output.plays, (std::vector<std::size_t>{0, 50}));
}

// A capture sounds the same file again and again; it is read once and again only when it
// changed, and the player never holds more than one decoded sound, not even while reading the
// next one.
TEST_F(WavePlayerLogicTest, ReadsAFileAgainOnlyWhenItChanged) {
  QTemporaryDir folder;
  const QString file = folder.filePath("beep.wav");
  const QString other = folder.filePath("other.wav");
  WriteFile(file, "sound");
  WriteFile(other, "sound");
  const auto nothing = [] {};
  struct Step {
    const char* what;
    std::function<void()> change;
    QString fileName;
    bool readAgain;
  };
  const Step steps[] = {
      {"first sound", nothing, file, true},
      {"unchanged", nothing, file, false},
      {"longer", [&] { WriteFile(file, "a longer sound"); }, file, true},
      {"unchanged", nothing, file, false},
      {"same size, modified later",
       [&] {
         QFile changed(file);
         ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
         ASSERT_TRUE(changed.setFileTime(QFileInfo(file).lastModified().addSecs(10),
                                         QFileDevice::FileModificationTime));
       },
       file, true},
      {"another name", nothing, other, true},
      // A copy beside it, of the same size and time, for the last step.
      {"back to the first",
       [&] {
         const QString copy = folder.filePath("sub/beep.wav");
         ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
         WriteFile(copy, ReadFile(file));
         const QDateTime time = QFileInfo(file).lastModified().addSecs(-60);
         for (const QString& name : {file, copy}) {
           QFile same(name);
           ASSERT_TRUE(same.open(QIODevice::ReadWrite));
           ASSERT_TRUE(same.setFileTime(time, QFileDevice::FileModificationTime));
         }
       },
       file, true},
      {"the same file by a relative name", [&] { QDir::setCurrent(folder.path()); },
       QStringLiteral("beep.wav"), false},
      // The settings dialog can change the current folder.
      {"that name in another folder", [&] { QDir::setCurrent(folder.filePath("sub")); },
       QStringLiteral("beep.wav"), true},
  };
  const QString startFolder = QDir::currentPath();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::size_t loadsBefore = output.loads.size();
    player.SetWaveFile(step.fileName);
    player.OpenWave();
    player.PlayWave();
    EXPECT_EQ(output.loads.size() - loadsBefore, step.readAgain ? 1u : 0u);
    EXPECT_EQ(output.plays.back(), 0u);  // from the beginning, every time
    // The sound ends; the device may keep it until the next play.
    output.endings.back()();
    QCoreApplication::processEvents();
  }
  QDir::setCurrent(startFolder);
  EXPECT_EQ(output.heldAtLoad, std::vector<int>(output.loads.size(), 0));
}

// A few seconds after its sound went silent, the player lets its device go and stays Open; the
// next sound opens a device anew.
TEST_F(WavePlayerLogicTest, LetsItsDeviceGoAFewSecondsAfterTheSound) {
  Start();
  EXPECT_FALSE(WaitFor([&] { return output.closes > 0; }, 4000)) << "closed while playing";
  output.endings.back()();
  QCoreApplication::processEvents();
  EXPECT_EQ(output.closes, 0) << "closed at once, before a capture that may follow";
  ASSERT_TRUE(WaitFor([&] { return output.closes == 1; }));
  EXPECT_EQ(player.State(), TWavePlayerState::Open);
  EXPECT_NO_THROW(player.StopWave());

  Start();
  EXPECT_EQ(output.opens, 2);
  EXPECT_EQ(output.plays.back(), 0u);
  // A stopped sound lets its device go too, and a play goes on from where it stopped.
  player.StopWave();
  ASSERT_TRUE(WaitFor([&] { return output.closes == 2; }));
  player.PlayWave();
  EXPECT_EQ(output.opens, 3);
  EXPECT_EQ(output.plays.back(), 50u);
  EXPECT_EQ(player.State(), TWavePlayerState::Playing);
}

TEST_F(WavePlayerLogicTest, CloseAndFreeClosesTheDeviceAndTheOwnerForgetsIt) {
  QObject owner;
  QPointer<TWavePlayer> owned = new TWavePlayer(output, &owner);
  owned->SetWaveFile(QStringLiteral("beep.wav"));
  owned->OpenWave();
  owned->CloseAndFree();
  EXPECT_TRUE(owned.isNull());
  EXPECT_EQ(output.closes, 1);
  EXPECT_TRUE(owner.children().isEmpty());
}

}  // namespace
}  // namespace temirio
