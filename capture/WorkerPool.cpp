#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace temirio {
namespace {

// What the threads of one Run share. Helpers that start after every task has been taken find
// nothing left and never touch the task, which lives only as long as Run.
struct TBatch {
  const std::function<void(int)>* task = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;
  std::exception_ptr error;

  void TakeTasks() {
    for (int index = next++; index < count; index = next++) {
      std::exception_ptr thrown;
      try {
        (*task)(index);
      } catch (...) {
        thrown = std::current_exception();
      }
      // The lock publishes the task's writes to whoever waits for the batch.
      const std::lock_guard lock(mutex);
      if (thrown && !error) error = thrown;
      if (++done == count) finished.notify_all();
    }
  }
};

}  // namespace

TWorkerPool::TWorkerPool(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

// Jobs already posted still run: a posted build must not be left half done.
TWorkerPool::~TWorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

TWorkerPool::TAwake::TAwake(TWorkerPool& pool) : pool_(pool) {
  {
    const std::lock_guard lock(pool_.mutex_);
    ++pool_.awake_;
    pool_.awakeUntil_ = (TClock::now() + kMostAwake).time_since_epoch().count();
  }
  pool_.wake_.notify_all();
}

// The workers notice by themselves and go to sleep: nothing to wake.
TWorkerPool::TAwake::~TAwake() { --pool_.awake_; }

bool TWorkerPool::Spinning() const {
  return awake_.load() > 0 && TClock::now().time_since_epoch().count() < awakeUntil_.load();
}

// Until a job comes, or nobody keeps the workers awake any more. The clock is read now and
// then only: a yield is much cheaper than a look at it.
void TWorkerPool::SpinWhileAwake() const {
  for (unsigned round = 0;; ++round) {
    if (queued_.load() > 0) return;
    if (round % 64 == 0 ? !Spinning() : awake_.load() == 0) return;
    std::this_thread::yield();
  }
}

void TWorkerPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty() || Spinning(); });
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      --queued_;
      lock.unlock();
      job();
      job = {};  // what it holds goes before the lock is taken again
      lock.lock();
    } else if (stopping_) {
      return;
    } else {
      lock.unlock();
      SpinWhileAwake();
      // Awake workers that all come for the jobs at once would queue on the lock and be woken
      // one after the other: they try it without sleeping instead.
      while (Awake() && !lock.try_lock()) std::this_thread::yield();
      if (!lock.owns_lock()) lock.lock();
    }
  }
}

// The packaged task keeps what the job throws for its future; nothing leaves the worker.
std::future<void> TWorkerPool::Post(std::function<void()> job) {
  auto task = std::make_shared<std::packaged_task<void()>>(std::move(job));
  std::future<void> outcome = task->get_future();
  {
    const std::lock_guard lock(mutex_);
    jobs_.emplace_back([task] { (*task)(); });
    ++queued_;
  }
  wake_.notify_one();
  return outcome;
}

void TWorkerPool::Run(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (count == 1) {
    task(0);
    return;
  }
  auto batch = std::make_shared<TBatch>();
  batch->task = &task;
  batch->count = count;
  const int helpers = std::min(count - 1, Threads());
  {
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < helpers; ++i) jobs_.emplace_back([batch] { batch->TakeTasks(); });
    queued_ += static_cast<std::size_t>(helpers);
  }
  wake_.notify_all();
  batch->TakeTasks();
  std::unique_lock lock(batch->mutex);
  // While the workers are awake the last bands end within moments: the caller looks for the end
  // without sleeping too, rather than wait to be woken.
  while (Awake() && batch->done != batch->count) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
  batch->finished.wait(lock, [&] { return batch->done == batch->count; });
  if (batch->error) std::rethrow_exception(batch->error);
}

// With the thread that asks, which does its share, one thread per core and at most 8.
int CaptureWorkerThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)) - 1;
}

}  // namespace temirio
