// kill -9 during a settings save, at every step that reaches the file system and at random
// moments: the file must read as the settings before the save or those after it, and a kill must
// leave no other file beside it. The steps are counted by this program's own definitions of the
// system calls a save makes, which pass each call on to the kernel and, at the step chosen for a
// child, raise SIGKILL before it, or after writing only half of what a write was given.
#include "CaptureSettings.h"
#include "InPlaceRewrite.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <linux/capability.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class KillMode { Never, BeforeStep, HalfWayThroughAWrite };
KillMode killMode = KillMode::Never;
int killAtStep = 0;
int stepsTaken = 0;

// True when the step about to be taken is the chosen one.
bool ChosenStep() {
  if (killMode == KillMode::Never) return false;
  return ++stepsTaken == killAtStep;
}
[[noreturn]] void Die() {
  ::raise(SIGKILL);
  ::_exit(99);
}
void MaybeDieBefore() {
  if (ChosenStep()) Die();
}

}  // namespace

// The system calls by which a save changes files: ours (pwrite, fsync, ftruncate) and QSaveFile's
// (write, fdatasync, linkat, rename).
extern "C" {
ssize_t write(int fd, const void* data, size_t size) {
  if (ChosenStep()) {
    if (killMode == KillMode::BeforeStep || size < 2) Die();
    ::syscall(SYS_write, fd, data, size / 2);
    Die();
  }
  return ::syscall(SYS_write, fd, data, size);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  if (ChosenStep()) {
    if (killMode == KillMode::BeforeStep || size < 2) Die();
    ::syscall(SYS_pwrite64, fd, data, size / 2, offset);
    Die();
  }
  return ::syscall(SYS_pwrite64, fd, data, size, offset);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  return pwrite64(fd, data, size, offset);
}
int fsync(int fd) {
  MaybeDieBefore();
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
int fdatasync(int fd) {
  MaybeDieBefore();
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
int ftruncate64(int fd, off_t length) {
  MaybeDieBefore();
  return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}
int ftruncate(int fd, off_t length) { return ftruncate64(fd, length); }
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  MaybeDieBefore();
  return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}
int rename(const char* from, const char* to) {
  MaybeDieBefore();
  return static_cast<int>(::syscall(SYS_rename, from, to));
}
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  MaybeDieBefore();
  return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
}

namespace temirio {
namespace {

// Three sets of settings whose files differ in length and in every key, Mouse included.
TCaptureSettings Settings(int which) {
  TCaptureSettings settings;
  settings.DeskCapt = which == 0 ? QStringLiteral("Ctrl+Alt+A") : QStringLiteral("Shift+F%1").arg(which);
  settings.SaveFileName = QString(which == 1 ? 3 : 40 + which, QLatin1Char(static_cast<char>('a' + which)));
  settings.SavePath = QStringLiteral("/home/user/Pictures/%1").arg(which);
  settings.SaveType = which == 1 ? TSaveType::JPG : TSaveType::BMP;
  settings.DelayTime = which == 2 ? 13 : which;
  settings.Mouse = which != 1;
  settings.Print = which == 1;
  settings.ICON = which == 2;
  settings.Color = which + 1;
  return settings;
}

TCaptureSettings ReadBack(const QString& path) {
  const TIniFile file(path);
  TCaptureSettings settings;
  for (int index = 1; index <= kHotKeyCount; ++index) ReadHotKeyText(file, settings, index);
  ReadOptions(file, settings);
  return settings;
}

QByteArray SavedBytes(const QByteArray& before, const TCaptureSettings& settings,
                      const QString& scratch) {
  QFile::remove(scratch);
  {
    QFile file(scratch);
    if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size()) return {};
  }
  TIniFile ini(scratch);
  WriteSettings(ini, settings);
  ini.Save();
  QFile file(scratch);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteWhole(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadWhole(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Root's override of file permissions dropped for the whole (single-threaded) child, so that a
// read-only folder refuses it a new file as it would any other user.
void DropPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[capability / 32].effective &= ~(1u << (capability % 32));
    data[capability / 32].permitted &= ~(1u << (capability % 32));
  }
  ::syscall(SYS_capset, &header, data);
}

struct Outcome {
  bool killed = false;
  int exitCode = 0;
};

// Saves `settings` over the file in a child, killed at `step` as `mode` says.
Outcome SaveInAChild(const QString& path, const TCaptureSettings& settings, bool readOnlyFolder,
                     KillMode mode, int step) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (readOnlyFolder) DropPermissionOverride();
    TIniFile file(path);
    WriteSettings(file, settings);
    killMode = mode;
    killAtStep = step;
    stepsTaken = 0;
    try {
      file.Save();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class SettingsFileKill : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    folder = dir.filePath(QStringLiteral("settings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    path = folder + QStringLiteral("/temirio.ini");
    // The bytes of each settings set as a save writes them over a file with a user's note.
    const QByteArray note = "; my notes\n[Prop]\nMyKey=mine\n";
    const QString scratch = dir.filePath(QStringLiteral("scratch.ini"));
    for (int which = 0; which < 3; ++which) {
      bytes[which] = SavedBytes(note, Settings(which), scratch);
      ASSERT_FALSE(bytes[which].isEmpty());
    }
    if (InPlace()) {
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }
  }
  void TearDown() override { ::chmod(QFile::encodeName(folder).constData(), 0755); }
  bool InPlace() const { return GetParam(); }

  // The file reads as one of the sets allowed, and nothing else is in the folder; the set read.
  int Check(std::initializer_list<int> allowed, const std::string& where) {
    const TCaptureSettings read = ReadBack(path);
    int found = -1;
    for (const int which : allowed) {
      if (read == Settings(which)) found = which;
    }
    EXPECT_GE(found, 0) << where << ": the file reads as neither set: "
                        << ReadWhole(path).toStdString();
    return found;
  }
  QStringList Others() const {
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("temirio.ini"));
    return entries;
  }

  QTemporaryDir dir;
  QString folder;
  QString path;
  QByteArray bytes[3];
};

// Every step, killed before it and half-way through each write, from a finished file and from
// each unfinished one that such a kill left.
TEST_P(SettingsFileKill, AKillAtEveryStepLeavesTheOldOrTheNewSettings) {
  int trials = 0;
  int oldRead = 0;
  int newRead = 0;
  int unfinishedLeft = 0;
  int leftovers = 0;
  for (const KillMode mode : {KillMode::BeforeStep, KillMode::HalfWayThroughAWrite}) {
    for (int step = 1;; ++step) {
      WriteWhole(path, bytes[0]);
      const Outcome first = SaveInAChild(path, Settings(1), InPlace(), mode, step);
      if (!first.killed) {
        ASSERT_EQ(first.exitCode, 0);
        ASSERT_EQ(ReadWhole(path), bytes[1]);
        break;
      }
      ++trials;
      const std::string where = "step " + std::to_string(step);
      const int read = Check({0, 1}, where);
      (read == 0 ? oldRead : newRead) += 1;
      if (RewriteState(ReadWhole(path)) != TRewriteState::Finished) ++unfinishedLeft;
      // QSaveFile names its unnamed file just before its rename: a kill between the two leaves
      // that name. Nothing else may stay.
      leftovers += static_cast<int>(Others().size());
      for (const QString& other : Others()) QFile::remove(folder + '/' + other);

      // A second save, from whatever the first left, killed at each of its own steps.
      const QByteArray left = ReadWhole(path);
      for (int second = 1;; ++second) {
        WriteWhole(path, left);
        const Outcome next = SaveInAChild(path, Settings(2), InPlace(), mode, second);
        if (!next.killed) {
          ASSERT_EQ(next.exitCode, 0);
          ASSERT_EQ(ReadWhole(path), bytes[2]) << where;
          break;
        }
        ++trials;
        const int again = Check({read, 2}, where + ", then step " + std::to_string(second));
        (again == read ? oldRead : newRead) += 1;
        leftovers += static_cast<int>(Others().size());
        for (const QString& other : Others()) QFile::remove(folder + '/' + other);
      }
    }
  }
  std::printf("%s, kill at every step: %d trials, %d read the old settings, %d the new, "
              "%d left the file unfinished, %d left a named temporary file\n",
              InPlace() ? "in place" : "QSaveFile", trials, oldRead, newRead, unfinishedLeft,
              leftovers);
  EXPECT_GT(trials, 8);
  if (InPlace()) {
    EXPECT_EQ(leftovers, 0);
    EXPECT_GT(unfinishedLeft, 0);
  }
}

// A child saves two sets in turn until it is killed at a random moment.
TEST_P(SettingsFileKill, AKillAtARandomMomentLeavesOneOfTheSettings) {
  std::random_device seeds;
  const unsigned seed = seeds();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, 3000);
  WriteWhole(path, bytes[0]);
  constexpr int kTrials = 200;
  int finished = 0;
  int unfinished = 0;
  int copyWhole = 0;
  int leftovers = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      if (InPlace()) DropPermissionOverride();
      ::close(ready[0]);
      bool told = false;
      for (int which = 0;; which = 1 - which) {
        TIniFile file(path);
        WriteSettings(file, Settings(which));
        if (!told) {
          ::syscall(SYS_write, ready[1], "r", 1);
          told = true;
        }
        file.Save();
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
    Check({0, 1}, "trial " + std::to_string(trial) + ", seed " + std::to_string(seed));
    switch (RewriteState(ReadWhole(path))) {
      case TRewriteState::Finished: ++finished; break;
      case TRewriteState::CopyUnfinished: ++unfinished; break;
      case TRewriteState::CopyWhole: ++copyWhole; break;
    }
    leftovers += static_cast<int>(Others().size());
    for (const QString& other : Others()) QFile::remove(folder + '/' + other);
  }
  std::printf("%s, kill at random (seed %u): %d trials, %d finished files, %d with an unfinished "
              "copy, %d with a whole copy, %d named temporary files left\n",
              InPlace() ? "in place" : "QSaveFile", seed, kTrials, finished, unfinished, copyWhole,
              leftovers);
  if (InPlace()) {
    EXPECT_EQ(leftovers, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(, SettingsFileKill, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "InAReadOnlyFolder" : "ThroughQSaveFile";
                         });

}  // namespace
}  // namespace temirio
