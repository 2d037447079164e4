// The capture as the user gets it, side by side with its floor: the built program runs on the
// desktop of $DISPLAY, its hotkey is pressed through XTEST, and the time runs from the press to
// the complete file in its capture folder (the file's close, which inotify reports). Between
// two presses the floor of the same capture is measured in this process (the shared-memory grab
// and a write of the file's size; for JPEG the grab, one thread's encoding and the write), so
// both meet the same load. The counters give the floor, the ratio of the totals, the machine's
// cores and its load. tools/bench runs this at 1920x1080, TEMIRIO_SCREEN=3840x2160x24 tools/bench
// at 4K; TEMIRIO_BINARY names the program (default: the temirio beside the bench folder).
#include "BenchScreen.h"
#include "XcbConnection.h"
#include "XcbScreenGrabber.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace temirio {
namespace {

using TClock = std::chrono::steady_clock;

// A pause between captures, as between presses: the program's workers and the cores go idle.
constexpr std::chrono::milliseconds kBetweenCaptures{200};
// Longer than the minute after which the program rests.
constexpr std::chrono::seconds kRest{65};

QString ProgramPath() {
  const QByteArray named = qgetenv("TEMIRIO_BINARY");
  if (!named.isEmpty()) return QString::fromLocal8Bit(named);
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -3) +
         QStringLiteral("/temirio");
}

// The program in a folder of its own, with its settings beside it: Ctrl+Alt+A captures the
// screen into shots/ as `saveType`, at 24 bits, without sound, printout or capturing picture.
class TRunningProgram {
 public:
  explicit TRunningProgram(const char* saveType) {
    shots_ = app_.filePath(QStringLiteral("shots"));
    const QString exe = app_.filePath(QStringLiteral("temirio"));
    if (!QDir().mkdir(shots_) || !QFile::copy(ProgramPath(), exe)) return;
    QFile ini(app_.filePath(QStringLiteral("temirio.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return;
    ini.write(QStringLiteral("[HotKey]\nDeskCapt=Ctrl+Alt+A\n[Prop]\nSaveType=%1\n"
                             "SaveFileName=shot\nSavePath=%2\nWaveFile=\nPrint=0\nICON=0\n"
                             "Color=4\n[Operate]\nMouse=1\n")
                  .arg(QString::fromLatin1(saveType), shots_)
                  .toUtf8());
    ini.close();
    const QByteArray path = QFile::encodeName(exe);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    if (posix_spawn(&pid_, path.constData(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~TRunningProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  const QString& Shots() const { return shots_; }

 private:
  QTemporaryDir app_;
  QString shots_;
  pid_t pid_ = 0;
};

// Ctrl+Alt+A through XTEST, as a keyboard gives it.
class THotKeyPresser {
 public:
  THotKeyPresser() {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_.get());
    control_ = FirstCode(symbols, 0xffe3);  // Control_L
    alt_ = FirstCode(symbols, 0xffe9);      // Alt_L
    a_ = FirstCode(symbols, 'a');
    xcb_key_symbols_free(symbols);
  }
  bool Ready() const { return control_ && alt_ && a_; }

  // The modifiers go down first; the press of A, which the program acts on, is sent at once.
  void HoldModifiers() {
    Fake(XCB_KEY_PRESS, control_);
    Fake(XCB_KEY_PRESS, alt_);
    Sync();
  }
  void PressA() {
    Fake(XCB_KEY_PRESS, a_);
    xcb_flush(connection_.get());
  }
  void ReleaseAll() {
    Fake(XCB_KEY_RELEASE, a_);
    Fake(XCB_KEY_RELEASE, alt_);
    Fake(XCB_KEY_RELEASE, control_);
    Sync();
  }

 private:
  static xcb_keycode_t FirstCode(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
  }
  void Fake(std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(connection_.get(), type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  void Sync() {
    FetchReply(connection_.get(), xcb_get_input_focus_reply, xcb_get_input_focus(connection_.get()));
  }

  XcbConnection connection_;
  xcb_keycode_t control_ = 0, alt_ = 0, a_ = 0;
};

// The folder's files as they are closed after writing.
class TClosedFiles {
 public:
  explicit TClosedFiles(const QString& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TClosedFiles() {
    if (fd_ >= 0) ::close(fd_);
  }
  TClosedFiles(const TClosedFiles&) = delete;
  TClosedFiles& operator=(const TClosedFiles&) = delete;
  bool Ready() const { return fd_ >= 0; }

  // When the next file with a name was closed and its name; nothing by the deadline.
  std::optional<std::pair<TClock::time_point, QString>> Next(TClock::time_point deadline) {
    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        const TClock::time_point at = TClock::now();
        const auto* event = reinterpret_cast<const inotify_event*>(buffer);
        if (event->len > 0) return std::pair{at, QFile::decodeName(event->name)};
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd wait{fd_, POLLIN, 0};
      ::poll(&wait, 1, static_cast<int>(left.count()) + 1);
    }
  }

 private:
  int fd_;
};

// One press and the file it makes: the time from the press of the key to its close, nothing
// when no file came within `patience`. The modifiers go down `lead` before the key. With `keep`
// false the file is removed, as a user who moves each capture away at once.
std::optional<TClock::duration> PressedCapture(THotKeyPresser& keys, TClosedFiles& closed,
                                               const QString& shots, bool keep,
                                               std::chrono::seconds patience,
                                               std::chrono::milliseconds lead = {}) {
  keys.HoldModifiers();
  std::this_thread::sleep_for(lead);
  const TClock::time_point press = TClock::now();
  keys.PressA();
  const auto file = closed.Next(press + patience);
  keys.ReleaseAll();
  if (!file) return std::nullopt;
  if (!keep) QFile::remove(shots + '/' + file->second);
  return file->first - press;
}

double Milliseconds(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The program with `saveType`, its keys and its capture folder's closed files.
struct TPressedProgram {
  explicit TPressedProgram(const char* saveType) : program(saveType), closed(program.Shots()) {}

  // Presses until three captures have come: the first presses may come before the program has
  // grabbed its hotkey, and a few more make its segment and heap those of a program in use.
  // False, the benchmark skipped, where it cannot be started or makes no capture in 30 s.
  bool WarmUp(benchmark::State& state, bool keep) {
    if (!program.Started() || !keys.Ready() || !closed.Ready()) {
      state.SkipWithError("cannot start the program or press its keys");
      return false;
    }
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(30);
    for (int warm = 0; warm < 3;) {
      if (Press(keep, std::chrono::seconds(1))) {
        ++warm;
      } else if (TClock::now() > deadline) {
        state.SkipWithError("the program made no capture in 30 s");
        return false;
      }
    }
    return true;
  }
  std::optional<TClock::duration> Press(bool keep, std::chrono::seconds patience,
                                        std::chrono::milliseconds lead = {}) {
    return PressedCapture(keys, closed, program.Shots(), keep, patience, lead);
  }

  TRunningProgram program;
  THotKeyPresser keys;
  TClosedFiles closed;
};

void HotKeyBesideFloor(benchmark::State& state, const char* saveType) {
  if (!NeedScreen(state)) return;
  const bool keep = state.range(0) == 1;
  const bool jpeg = std::string(saveType) != "BMP";
  TPressedProgram program(saveType);
  if (!program.WarmUp(state, keep)) return;
  XcbScreenGrabber grabber;
  const std::vector<std::uint8_t> bmp = Bmp24FileOfScreen();
  // With keep 1 every file stays until the end, the program's and the floor's, as captures do:
  // a file's new pages cost both the same. With keep 0 each goes once it is timed; the floor,
  // which frees and writes on one processor, then reuses pages still warm, which the program's
  // write on another processor does not get (on a virtual machine, pages given back to the
  // host cost much more when first written again than pages just freed).
  const QTemporaryDir floorFiles;
  int floorCount = 0;
  TClock::duration floors{}, captures{};
  for (auto _ : state) {
    const QString name = floorFiles.filePath(QStringLiteral("floor%1.").arg(++floorCount) +
                                             QString::fromLatin1(jpeg ? "jpg" : "bmp"));
    std::this_thread::sleep_for(kBetweenCaptures);
    const TClock::time_point floorStart = TClock::now();
    if (jpeg) {
      FloorJpeg(grabber, name);
    } else {
      FloorBmp24(grabber, bmp, name);
    }
    floors += TClock::now() - floorStart;
    if (!keep) QFile::remove(name);
    std::this_thread::sleep_for(kBetweenCaptures);
    const auto took = program.Press(keep, std::chrono::seconds(10));
    if (!took) {
      state.SkipWithError("a press made no capture within 10 s");
      return;
    }
    captures += *took;
    state.SetIterationTime(std::chrono::duration<double>(*took).count());
  }
  state.counters["floor_ms"] =
      benchmark::Counter(Milliseconds(floors), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = Milliseconds(captures) / Milliseconds(floors);
  state.counters["cores"] = std::thread::hardware_concurrency();
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

// The first press after the program has rested (a minute and a few seconds without a capture,
// after which it has given its memory back), then three more, 200 ms apart: the time is that of
// the first, `warm_ms` that of the last and `ratio` the one over the other. The modifiers go
// down `lead_ms` before the key: 0 as a program presses them, 100 as a person does, whose hand
// takes about that long from the first key of a combination to its last.
void HotKeyAfterRest(benchmark::State& state, const char* saveType) {
  const std::chrono::milliseconds lead{state.range(0)};
  if (!NeedScreen(state)) return;
  TPressedProgram program(saveType);
  if (!program.WarmUp(state, /*keep=*/true)) return;
  TClock::duration rested{}, warm{};
  for (auto _ : state) {
    std::this_thread::sleep_for(kRest);
    const auto first = program.Press(true, std::chrono::seconds(10), lead);
    std::optional<TClock::duration> last;
    for (int i = 0; i < 3 && (i == 0 || last); ++i) {
      std::this_thread::sleep_for(kBetweenCaptures);
      last = program.Press(true, std::chrono::seconds(10), lead);
    }
    if (!first || !last) {
      state.SkipWithError("a press made no capture within 10 s");
      return;
    }
    rested += *first;
    warm += *last;
    state.SetIterationTime(std::chrono::duration<double>(*first).count());
  }
  state.counters["warm_ms"] = benchmark::Counter(Milliseconds(warm), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = Milliseconds(rested) / Milliseconds(warm);
  state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_HotKeyBmp24AfterRest(benchmark::State& state) { HotKeyAfterRest(state, "BMP"); }
BENCHMARK(BM_HotKeyBmp24AfterRest)->ArgName("lead_ms")->Arg(0)->Arg(100)->UseManualTime()
    ->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HotKeyJpegAfterRest(benchmark::State& state) { HotKeyAfterRest(state, "JPG"); }
BENCHMARK(BM_HotKeyJpegAfterRest)->ArgName("lead_ms")->Arg(0)->Arg(100)->UseManualTime()
    ->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HotKeyBmp24BesideFloor(benchmark::State& state) { HotKeyBesideFloor(state, "BMP"); }
BENCHMARK(BM_HotKeyBmp24BesideFloor)->ArgName("keep")->Arg(1)->Arg(0)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_HotKeyJpegBesideFloor(benchmark::State& state) { HotKeyBesideFloor(state, "JPG"); }
BENCHMARK(BM_HotKeyJpegBesideFloor)->ArgName("keep")->Arg(1)->Arg(0)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace temirio

BENCHMARK_MAIN();
