#pragma once

#include <functional>

namespace temirio {

// Runs task(0) to task(count - 1), in any order and on any threads, and returns when all are
// done. The first exception a task throws is thrown from the call once the others have run.
using TTaskRunner = std::function<void(int count, const std::function<void(int)>& task)>;

// The runner of a single thread: the calling one, in index order.
inline void RunInOrder(int count, const std::function<void(int)>& task) {
  for (int i = 0; i < count; ++i) task(i);
}

}  // namespace temirio
