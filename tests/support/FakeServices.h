#pragma once

#include "FakeMessageBoxes.h"
#include "FakePrinter.h"
#include "FakeScreenGrabber.h"
#include "main.h"

namespace temirio {

// Every desktop service of the main window as a fake, ready to hand to TCaptMain.
struct FakeServices {
  FakeMessageBoxes messages;
  FakeScreenGrabber screen;
  FakePrinter printer;

  TCaptMainServices Services() { return {messages, screen, printer}; }
};

}  // namespace temirio
