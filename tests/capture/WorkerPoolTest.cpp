#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace temirio {
namespace {

TEST(WorkerPoolTest, RunsEveryTaskOnceAndReturnsWhenAllAreDone) {
  TWorkerPool pool(4);
  for (const int count : {0, 1, 2, 7, 100}) {
    std::vector<int> runs(static_cast<std::size_t>(count), 0);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    pool.Run(count, [&](int index) {
      ++runs[static_cast<std::size_t>(index)];  // each index belongs to one task alone
      const std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(runs, std::vector<int>(static_cast<std::size_t>(count), 1)) << count << " tasks";
    EXPECT_LE(threads.size(), 5u);
  }
}

// The caller does its share, so a batch finishes even while every worker is busy elsewhere.
TEST(WorkerPoolTest, FinishesABatchWhileTheWorkersAreBusy) {
  TWorkerPool pool(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Jobs are taken in turn, so both workers take these before any share of the batch.
  for (int i = 0; i < 2; ++i) pool.Post([released] { released.wait(); });
  std::atomic<int> done{0};
  pool.Run(10, [&](int) { ++done; });
  EXPECT_EQ(done, 10);
  release.set_value();
}

TEST(WorkerPoolTest, ThrowsTheFirstErrorAfterTheOtherTasksHaveRun) {
  TWorkerPool pool(3);
  std::atomic<int> done{0};
  EXPECT_THROW(pool.Run(20, [&](int index) {
    ++done;
    if (index % 5 == 0) throw std::runtime_error("band failed");
  }), std::runtime_error);
  EXPECT_EQ(done, 20);
}

// A posted job may share out work of its own, as a conversion posted beside a write does.
TEST(WorkerPoolTest, APostedJobCanRunABatch) {
  TWorkerPool pool(3);
  std::promise<int> result;
  pool.Post([&] {
    std::atomic<int> sum{0};
    pool.Run(50, [&](int index) { sum += index; });
    result.set_value(sum);
  });
  EXPECT_EQ(result.get_future().get(), 49 * 50 / 2);
}

// What a posted job throws, itself or from a batch of its own, waits in its future: the worker
// and the program go on, and the pool still runs what comes next.
TEST(WorkerPoolTest, APostedJobThatThrowsEndsNothing) {
  TWorkerPool pool(1);
  std::future<void> outOfMemory = pool.Post([] { throw std::bad_alloc(); });
  std::future<void> failedBatch = pool.Post([&] {
    pool.Run(8, [](int index) {
      if (index == 5) throw std::runtime_error("band failed");
    });
  });
  EXPECT_THROW(outOfMemory.get(), std::bad_alloc);
  EXPECT_THROW(failedBatch.get(), std::runtime_error);

  std::atomic<int> done{0};
  pool.Post([&] { ++done; }).get();
  pool.Run(10, [&](int) { ++done; });
  EXPECT_EQ(done, 11);
}

// Awake workers take batches, failing ones too, and posted jobs as sleeping ones do; the holders
// may overlap, and the pool counts itself awake until the last one has gone.
TEST(WorkerPoolTest, AwakeWorkersTakeTheWorkWhileTheirHoldersOverlap) {
  TWorkerPool pool(3);
  EXPECT_FALSE(pool.Awake());
  std::atomic<int> done{0};
  {
    const TWorkerPool::TAwake capture = pool.KeepAwake();
    {
      const TWorkerPool::TAwake nested = pool.KeepAwake();
      pool.Run(40, [&](int) { ++done; });
    }
    EXPECT_TRUE(pool.Awake());
    pool.Post([&] { ++done; }).get();
    EXPECT_THROW(pool.Run(8, [](int index) {
      if (index == 3) throw std::runtime_error("band failed");
    }), std::runtime_error);
    pool.Run(40, [&](int) { ++done; });
  }
  EXPECT_FALSE(pool.Awake());
  pool.Run(40, [&](int) { ++done; });
  EXPECT_EQ(done, 121);
}

}  // namespace
}  // namespace temirio
