#pragma once

#include "ErrorDisplay.h"
#include "FakeServices.h"
#include "WaylandScreenGrabber.h"
#include "main.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace temirio {

// The capture pipeline with the real Wayland grabber, as the program wires it, its other
// services fakes: captures go as 24-bit BMP files, which QImage reads, into a folder of its own.
// The grabber reads the environment when it is made, so a test that changes it for the grabber
// does so around this one's construction.
class TGrabberPipeline {
 public:
  TGrabberPipeline() {
    main.CaptureSettings.SavePath = dir.path();
    main.CaptureSettings.SaveFileName = QStringLiteral("shot");
    main.CaptureSettings.Color = 4;
  }
  // A capture as the hotkey component runs it, its error going to the error box.
  void Capture(int index) {
    RunGuarded(fakes.messages, [&] { main.HookHotKey1HotKey(nullptr, index); });
  }
  QImage Shot(int number) const {
    return QImage(dir.filePath(QStringLiteral("shot%1.bmp").arg(number)));
  }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  FakeServices fakes;
  WaylandScreenGrabber grabber;
  TCaptMain main{{fakes.messages, grabber, fakes.tray, fakes.desktop, fakes.printer, *fakes.audio,
                  fakes.keys, fakes.memory, fakes.workers},
                 dir.filePath(QStringLiteral("temirio.ini"))};
};

}  // namespace temirio
