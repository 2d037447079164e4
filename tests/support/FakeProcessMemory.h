#pragma once

#include "ProcessMemory.h"

namespace temirio {

// Counts how often the program gave its idle memory back.
class FakeProcessMemory : public IProcessMemory {
 public:
  void GiveBackIdle() override { ++givenBack; }
  int givenBack = 0;
};

}  // namespace temirio
