#pragma once

namespace temirio {

// What a resident program that has been idle for a while can give back to the system.
class IProcessMemory {
 public:
  virtual ~IProcessMemory() = default;
  // Returns the heap's free memory to the system. Best effort: nothing of it can fail in a way
  // that matters to the user.
  virtual void GiveBackIdle() = 0;
};

}  // namespace temirio
