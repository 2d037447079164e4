#pragma once

#include <cstddef>

namespace temirio {

// What a resident program that has been idle for a while can give back to the system.
class IProcessMemory {
 public:
  virtual ~IProcessMemory() = default;
  // Returns the heap's free memory to the system. Best effort: nothing of it can fail in a way
  // that matters to the user.
  virtual void GiveBackIdle() = 0;
  // Takes back, its pages already there, the memory a capture is about to need: a block for an
  // image of `pixelBytes` and `heapBytes` at the top of the heap, so that the capture writes to
  // pages it does not have to wait for. Any thread may call it; best effort too.
  virtual void TakeBack(std::size_t pixelBytes, std::size_t heapBytes) = 0;
};

}  // namespace temirio
