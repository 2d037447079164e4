#pragma once

#include "FakeKeyGrabber.h"
#include "FakeMessageBoxes.h"
#include "FakeScreenGrabber.h"
#include "main.h"

namespace temirio {

// Every desktop service of the main window as a fake, ready to hand to TCaptMain.
struct FakeServices {
  FakeMessageBoxes messages;
  FakeScreenGrabber screen;
  FakeKeyGrabber keys;

  TCaptMainServices Services() { return {messages, screen, keys}; }
};

}  // namespace temirio
