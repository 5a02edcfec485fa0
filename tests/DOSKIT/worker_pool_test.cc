#include "DOSKIT/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "support/test_jobs.h"

namespace tolv {
namespace {

// The threads of this process, as the system counts them.
std::size_t ThreadsOfThisProcess() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

TEST(WorkerPool, ForEachCallsEveryIndexOnce) {
  const struct {
    std::size_t threads;
    std::size_t count;
  } cases[] = {{0, 0}, {0, 1},  {0, 100}, {1, 1},  {1, 33},  {2, 64},
               {8, 0}, {8, 31}, {8, 32},  {8, 33}, {8, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.count) + " calls");
    WorkerPool workers(c.threads);
    std::vector<std::atomic<int>> calls(c.count);
    ForEach(workers, c.count, [&](std::size_t i) { calls[i].fetch_add(1); });
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(1, calls[i].load()) << "call " << i;
  }
}

TEST(WorkerPool, WithoutWorkersEverythingIsDoneOnTheCallingThread) {
  const std::size_t before = ThreadsOfThisProcess();
  WorkerPool workers(0);
  std::vector<std::thread::id> callers(100);
  ForEach(workers, callers.size(), [&](std::size_t i) { callers[i] = std::this_thread::get_id(); });
  for (const std::thread::id& caller : callers) EXPECT_EQ(std::this_thread::get_id(), caller);

  struct Nothing final : WorkerPool::Job {
    bool ran = false;
    void Run() noexcept override { ran = true; }
  } job;
  EXPECT_FALSE(workers.Start(job));
  EXPECT_FALSE(workers.Finish(job));
  EXPECT_FALSE(job.ran);
  EXPECT_EQ(before, ThreadsOfThisProcess());
}

// A piece is done once, by whichever thread comes first, and always before Need
// returns for it; without workers, only when it is needed.
TEST(WorkerPool, PiecesAreDoneOnceAndBeforeTheyAreNeeded) {
  constexpr std::size_t kPieces = 200;
  for (std::size_t threads : {0, 1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    WorkerPool workers(threads);
    std::vector<std::atomic<int>> done(kPieces);
    PieceWork work(
        workers, kPieces,
        [](void* context, std::size_t piece) noexcept {
          static_cast<std::vector<std::atomic<int>>*>(context)->at(piece).fetch_add(1);
        },
        &done);
    for (std::size_t piece = 0; piece < kPieces; ++piece) {
      work.Need(piece);
      ASSERT_EQ(1, done[piece].load()) << "piece " << piece;
      if (threads == 0 && piece + 1 < kPieces) {
        ASSERT_EQ(0, done[piece + 1].load());
      }
    }
  }
}

// Left before its last pieces are needed, the work begins no further piece and waits
// for those begun: none is left half done, none is done twice.
TEST(WorkerPool, PieceWorkLeftEarlyFinishesWhatItBegan) {
  constexpr std::size_t kPieces = 400;
  struct Marks {
    std::vector<std::atomic<int>> begun = std::vector<std::atomic<int>>(kPieces);
    std::vector<std::atomic<int>> ended = std::vector<std::atomic<int>>(kPieces);
  } marks;
  WorkerPool workers(8);
  {
    PieceWork work(
        workers, kPieces,
        [](void* context, std::size_t piece) noexcept {
          auto& m = *static_cast<Marks*>(context);
          m.begun[piece].fetch_add(1);
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          m.ended[piece].fetch_add(1);
        },
        &marks);
    work.Need(3);
  }
  for (std::size_t piece = 0; piece < kPieces; ++piece) {
    ASSERT_EQ(marks.begun[piece].load(), marks.ended[piece].load()) << "piece " << piece;
    ASSERT_LE(marks.begun[piece].load(), 1) << "piece " << piece;
  }
  EXPECT_EQ(1, marks.ended[3].load());
}

// A job is done by a worker, or taken back when no worker has begun it: then it is
// never done.
TEST(WorkerPool, AJobNotBegunIsTakenBack) {
  BlockingJob busy;
  CountingJob waiting;
  WorkerPool workers(1);
  ASSERT_TRUE(workers.Start(busy));
  while (!busy.started) std::this_thread::yield();
  ASSERT_TRUE(workers.Start(waiting));
  EXPECT_FALSE(workers.Finish(waiting));
  busy.release = true;
  EXPECT_TRUE(workers.Finish(busy));
  EXPECT_EQ(0, waiting.runs.load());

  // Begun, it is waited for.
  ASSERT_TRUE(workers.Start(waiting));
  while (waiting.runs.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(workers.Finish(waiting));
  EXPECT_EQ(1, waiting.runs.load());
}

// After EndThreads no thread of the pool is left, as a fork needs; the next work makes
// the threads again. (A sanitizer's runtime may keep a thread of its own from the
// first thread made on.)
TEST(WorkerPool, EndThreadsLeavesNoThreadOfThePool) {
  const std::size_t before = ThreadsOfThisProcess();
  WorkerPool workers(8);
  std::atomic<int> calls{0};
  ForEach(workers, 1000, [&](std::size_t) { calls.fetch_add(1); });
  const std::size_t withThreads = ThreadsOfThisProcess();
  EXPECT_GE(withThreads, before + 8);
  workers.EndThreads();
  EXPECT_EQ(withThreads - 8, ThreadsOfThisProcess());
  ForEach(workers, 1000, [&](std::size_t) { calls.fetch_add(1); });
  EXPECT_EQ(2000, calls.load());
  EXPECT_EQ(withThreads, ThreadsOfThisProcess());
}

// The processors the process may run on decide: one of them gives no worker at all.
TEST(WorkerPool, ThreadsForTheProcessorsAllowed) {
  cpu_set_t allowed;
  ASSERT_EQ(0, ::sched_getaffinity(0, sizeof allowed, &allowed));
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  EXPECT_LE(WorkerPool::ThreadsForThisMachine(), WorkerPool::kMostThreads);
  for (std::size_t some : {1, 2, 12}) {
    if (some > processors.size()) continue;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (std::size_t i = 0; i < some; ++i) CPU_SET(processors[i], &fewer);
    ASSERT_EQ(0, ::sched_setaffinity(0, sizeof fewer, &fewer));
    EXPECT_EQ(std::min<std::size_t>(some - 1, WorkerPool::kMostThreads),
              WorkerPool::ThreadsForThisMachine())
        << some << " processors";
    ASSERT_EQ(0, ::sched_setaffinity(0, sizeof allowed, &allowed));
  }
}

}  // namespace
}  // namespace tolv
