#pragma once

#include "WorkerPool.h"

namespace temirio {

// A pool of the size the program makes, kept for the whole run.
inline TWorkerPool& ProgramWorkers() {
  static TWorkerPool pool(CaptureWorkerThreads());
  return pool;
}

inline const TTaskRunner& ProgramRunner() {
  static const TTaskRunner runner = ProgramWorkers().Runner();
  return runner;
}

}  // namespace temirio
