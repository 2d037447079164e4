#pragma once

#include "WorkerPool.h"

namespace temirio {

// The workers of the tests that convert and encode in bands, as the program's pool on a small
// machine: for tests that link the capture core.
inline TWorkerPool& TestWorkers() {
  static TWorkerPool pool(3);
  return pool;
}

inline const TTaskRunner& TestRunner() {
  static const TTaskRunner runner = TestWorkers().Runner();
  return runner;
}

}  // namespace temirio
