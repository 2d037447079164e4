#pragma once

#include "FakeMessageBoxes.h"
#include "FakePrinter.h"
#include "FakeScreenGrabber.h"
#include "FakeTrayIcon.h"
#include "main.h"

namespace temirio {

// Every desktop service of the main window as a fake, ready to hand to TCaptMain.
struct FakeServices {
  FakeMessageBoxes messages;
  FakeScreenGrabber screen;
  FakeTrayIcon tray;
  FakeDesktop desktop;
  FakePrinter printer;

  TCaptMainServices Services() { return {messages, screen, tray, desktop, printer}; }
};

}  // namespace temirio
