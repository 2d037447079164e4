// One capture of a large, noisy screen into a folder, as the hotkey makes it, for the test that
// kills it part way: capture_kill_child FOLDER bmp|jpg unnamed|named KILL_AT_STEP
// Prints "ready" before the capture, "step <name>" after each step of the file that changes
// what is on the disk, and "saved <number>" at the end. With KILL_AT_STEP n > 0 the process
// ends by SIGKILL right after the n-th step, as kill -9 would end it there.
#include "FakeServices.h"
#include "ImageFile.h"
#include "main.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int killAtStep = 0;
int steps = 0;

void Step(const char* what) {
  std::printf("step %s\n", what);
  std::fflush(stdout);
  if (++steps == killAtStep) std::raise(SIGKILL);
}

// The same noise at every run, so that every capture of it is the same file: JPEG then has
// megabytes to write, as a busy desktop gives.
class NoisyScreen : public temirio::FakeScreenGrabber {
 public:
  void Grab(const temirio::TRect& area, temirio::TBitmap& into) override {
    grabs.push_back(area);
    std::uint32_t state = 12345;
    for (int y = 0; y < into.Height(); ++y) {
      std::uint8_t* row = into.ScanLine(y);
      for (int i = 0; i < 4 * into.Width(); ++i) {
        state = state * 1103515245u + 12345u;
        row[i] = static_cast<std::uint8_t>(state >> 24);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER bmp|jpg unnamed|named KILL_AT_STEP\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  killAtStep = std::atoi(argv[4]);
  temirio::imageFileTestHooks.step = Step;
  temirio::imageFileTestHooks.withoutUnnamedFiles = std::strcmp(argv[3], "named") == 0;

  temirio::FakeServices fakes;
  NoisyScreen screen;
  screen.screen = {0, 0, 1920, 1080};
  temirio::TCaptMainServices services = fakes.Services();
  temirio::TCaptMainServices noisy{services.messages, screen,         services.tray,
                                   services.desktop,  services.printer, services.audio,
                                   services.keys,     services.memory,  services.workers};
  temirio::TCaptMain main(noisy, folder + QStringLiteral("/temirio.ini"));
  main.CaptureSettings.SavePath = folder;
  main.CaptureSettings.SaveFileName = QStringLiteral("shot");
  main.CaptureSettings.Color = 4;  // 24 bits: a 6 MB BMP
  main.CaptureSettings.SaveType =
      std::strcmp(argv[2], "jpg") == 0 ? temirio::TSaveType::JPG : temirio::TSaveType::BMP;
  std::printf("ready\n");
  std::fflush(stdout);
  try {
    main.HookHotKey1HotKey(nullptr, 1);
  } catch (const temirio::Exception& error) {
    std::fprintf(stderr, "%s\n", error.Message().toLocal8Bit().constData());
    return 1;
  }
  std::printf("saved %d\n", main.CaptureCount);
  return 0;
}
