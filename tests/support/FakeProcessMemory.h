#pragma once

#include "ProcessMemory.h"

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace temirio {

// Counts how often the program gave its idle memory back, and records what it took back.
class FakeProcessMemory : public IProcessMemory {
 public:
  void GiveBackIdle() override { ++givenBack; }
  // Runs on a worker.
  void TakeBack(std::size_t pixelBytes, std::size_t heapBytes) override {
    const std::lock_guard lock(mutex);
    takenBack.emplace_back(pixelBytes, heapBytes);
  }
  int givenBack = 0;
  std::mutex mutex;
  std::vector<std::pair<std::size_t, std::size_t>> takenBack;
};

}  // namespace temirio
