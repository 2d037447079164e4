#pragma once

#include "TaskRunner.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace temirio {

// A few threads that share out the bands of one capture. The thread that asks for the work does
// its share too and returns only when every band is done, so to the GUI thread a capture is
// still one step of its handler. The workers sleep on a condition variable between captures:
// an idle program never wakes up for them.
//
// The program makes one pool in its body and hands it to the main window; tests and benchmarks
// make their own, of the size they need.
class TWorkerPool {
 public:
  // `threads` workers (at least one), besides the threads that ask for work.
  explicit TWorkerPool(int threads);
  // Waits for the jobs already posted: a posted build must not be left half done.
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Runs task(0), ..., task(count - 1) on the workers and on the calling thread, in no set
  // order, and returns once all have run. The first exception a task throws is thrown here,
  // after the others have finished. May be called from a task or a posted job.
  void Run(int count, const std::function<void(int)>& task);
  // Run, as a TTaskRunner; valid as long as the pool.
  TTaskRunner Runner() { return [this](int count, const auto& task) { Run(count, task); }; }

  // Starts the job on a worker and returns at once. What the job throws ends neither the worker
  // nor the program: it is kept in the returned future, which may be dropped.
  std::future<void> Post(std::function<void()> job);

  int Threads() const { return static_cast<int>(threads_.size()); }

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The workers of the program's pool: with the thread that asks, one thread per core and at
// most 8.
int CaptureWorkerThreads();

}  // namespace temirio
