#pragma once

#include "FakeAudioOutput.h"
#include "FakeKeyGrabber.h"
#include "FakeMessageBoxes.h"
#include "FakePrinter.h"
#include "FakeProcessMemory.h"
#include "FakeScreenGrabber.h"
#include "FakeTrayIcon.h"
#include "WorkerPool.h"
#include "main.h"

namespace temirio {

// Every desktop service of the main window as a fake, ready to hand to TCaptMain.
struct FakeServices {
  FakeMessageBoxes messages;
  FakeScreenGrabber screen;
  FakeTrayIcon tray;
  FakeDesktop desktop;
  FakePrinter printer;
  FakeAudioOutput fakeAudio;
  // Point it at a real back end (SDL's disk driver) to hear what a test plays.
  IAudioOutput* audio = &fakeAudio;

  FakeKeyGrabber keys;
  FakeProcessMemory memory;
  // Real workers: the conversions and the encoder run as in the program.
  TWorkerPool workers{2};

  TCaptMainServices Services() {
    return {messages, screen, tray, desktop, printer, *audio, keys, memory, workers};
  }
};

}  // namespace temirio
