// The worker pool when memory runs out on the run's thread while it hands out work: what
// could not be handed out is left to no worker. A program of its own, since it replaces
// operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "DOSKIT/worker_pool.h"
#include "support/test_jobs.h"

namespace {

// Allocations this thread may still make; below zero, any number.
thread_local long allocationsLeft = -1;

}  // namespace

// malloc and free, as the replacements of operator new and delete may use them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (allocationsLeft == 0) throw std::bad_alloc();
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// Each form, since a sanitizer's runtime brings its own of those not replaced.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { ::operator delete(memory); }
void operator delete[](void* memory, std::size_t) noexcept { ::operator delete(memory); }

namespace tolv {
namespace {

// Waits until the condition holds, for ten seconds at most: false when it never did.
template <typename Condition>
bool Within10Seconds(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition())
    if (std::chrono::steady_clock::now() > deadline) return false;
  return true;
}

// Jobs queued behind a busy worker bring the queue to every length in turn, and at
// some lengths one more job needs memory for the queue that is not there. A job that
// could not be queued is not done and is taken back as one never begun; pieces of work
// that could not all be handed out are handed out none, for the workers would come to
// them after the work is gone.
TEST(WorkerPool, WorkThatCouldNotBeHandedOutIsLeftToNoWorker) {
  WorkerPool workers(2);
  int startsRefused = 0;
  int piecesRefused = 0;
  // Where the queue's blocks end depends on how the workers took from it: sweeps until
  // each kind of work has been refused.
  for (int sweep = 0; sweep < 50 && (startsRefused == 0 || piecesRefused == 0); ++sweep)
    for (std::size_t length = 0; length < 300; ++length) {
      SCOPED_TRACE(std::to_string(length) + " jobs queued");
      BlockingJob busy;
      ASSERT_TRUE(workers.Start(busy));
      ASSERT_TRUE(Within10Seconds([&] { return busy.started.load(); }));
      auto queued = std::make_unique<CountingJob[]>(length);
      for (std::size_t i = 0; i < length; ++i) ASSERT_TRUE(workers.Start(queued[i]));

      CountingJob refused;
      bool started = false;
      allocationsLeft = 0;
      try {
        started = workers.Start(refused);
      } catch (const std::bad_alloc&) {
        ++startsRefused;
      }
      allocationsLeft = -1;

      std::atomic<int> calls{0};
      alignas(PieceWork) unsigned char storage[sizeof(PieceWork)];
      PieceWork* work = nullptr;
      allocationsLeft = 1;  // the states of the pieces, and nothing more
      try {
        work = new (storage) PieceWork(
            workers, 4,
            [](void* context, std::size_t) noexcept {
              static_cast<std::atomic<int>*>(context)->fetch_add(1);
            },
            &calls);
      } catch (const std::bad_alloc&) {
        ++piecesRefused;
      }
      allocationsLeft = -1;

      busy.release = true;
      EXPECT_TRUE(workers.Finish(busy));
      for (std::size_t i = 0; i < length; ++i) EXPECT_TRUE(workers.Finish(queued[i]));
      if (work != nullptr) {
        for (std::size_t piece = 0; piece < 4; ++piece) work->Need(piece);
        work->~PieceWork();
        EXPECT_EQ(4, calls.load());
      }
      // Whatever is still queued comes before this one.
      CountingJob last;
      ASSERT_TRUE(workers.Start(last));
      ASSERT_TRUE(Within10Seconds([&] { return last.runs.load() > 0; }));
      EXPECT_TRUE(workers.Finish(last));
      EXPECT_EQ(started, workers.Finish(refused));
      EXPECT_EQ(started ? 1 : 0, refused.runs.load());
      if (work == nullptr) {
        EXPECT_EQ(0, calls.load());
      }
    }
  EXPECT_GT(startsRefused, 0);
  EXPECT_GT(piecesRefused, 0);
}

}  // namespace
}  // namespace tolv
