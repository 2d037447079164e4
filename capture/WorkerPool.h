#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace temirio {

// A few threads that share out the bands of one capture. The thread that asks for the work does
// its share too and returns only when every band is done, so to the GUI thread a capture is
// still one step of its handler. The workers sleep on a condition variable between captures:
// an idle program never wakes up for them.
class TWorkerPool {
 public:
  // `threads` workers (at least one), besides the threads that ask for work.
  explicit TWorkerPool(int threads);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Runs task(0), ..., task(count - 1) on the workers and on the calling thread, in no set
  // order, and returns once all have run. The first exception a task throws is thrown here,
  // after the others have finished. May be called from a task or a posted job.
  void Run(int count, const std::function<void(int)>& task);
  // Starts the job on a worker and returns at once; it must not throw.
  void Post(std::function<void()> job);

  int Threads() const { return static_cast<int>(threads_.size()); }
  // Ends the workers and starts `threads` new ones (the benchmarks compare counts).
  void Restart(int threads);

 private:
  void Start(int threads);
  void Stop();
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The pool of the captures: with the thread that asks, one thread per core and at most 8. Made
// at its first use and kept until the program ends.
TWorkerPool& CaptureWorkers();

}  // namespace temirio
