#pragma once

#include "TaskRunner.h"

#include <atomic>
#include <chrono>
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
// an idle program never wakes up for them. A capture keeps them awake from its key press on
// (KeepAwake), so that they are already running when the grab returns with the pixels: a
// sleeping thread takes a good part of a millisecond to be woken and scheduled.
//
// The program makes one pool in its body and hands it to the main window; tests and benchmarks
// make their own, of the size they need.
class TWorkerPool {
 public:
  // `threads` workers (at least one), besides the threads that ask for work.
  explicit TWorkerPool(int threads);
  // Waits for the jobs already posted: a posted job must not be left half done.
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

  // While one lives, the workers look for work without sleeping (yielding the processor to
  // whoever else wants it), for kMostAwake at most; they sleep again once the last one goes.
  // Must not outlive the pool.
  class TAwake {
   public:
    explicit TAwake(TWorkerPool& pool);
    ~TAwake();
    TAwake(const TAwake&) = delete;
    TAwake& operator=(const TAwake&) = delete;

   private:
    TWorkerPool& pool_;
  };
  // Wakes the workers for the work that is about to come, before its input is there.
  [[nodiscard]] TAwake KeepAwake() { return TAwake(*this); }
  // True while a TAwake of this pool lives.
  bool Awake() const { return awake_.load() > 0; }

  // The longest the workers stay awake for one KeepAwake: a holder that is kept by mistake
  // (a modal loop inside the capture) costs a second of spinning, not an idle program's sleep.
  static constexpr std::chrono::milliseconds kMostAwake{1000};

 private:
  using TClock = std::chrono::steady_clock;
  void Work();
  bool Spinning() const;
  void SpinWhileAwake() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  // jobs_.size(), for the awake workers to look at without the lock.
  std::atomic<std::size_t> queued_{0};
  std::atomic<int> awake_{0};
  // Until when the latest KeepAwake keeps the workers awake, in TClock's ticks.
  std::atomic<TClock::rep> awakeUntil_{0};
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The workers of the program's pool: with the thread that asks, one thread per core and at
// most 8.
int CaptureWorkerThreads();

}  // namespace temirio
