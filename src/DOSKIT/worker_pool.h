// A few threads beside the run's own for the directory work that needs no order: the
// sizes and dates of many files at once, and the next directory read while the run
// writes the lines of this one. Work handed to them never throws and never fails the
// run: what it finds, an errno included, stays in its own result, and the run's thread
// takes it from there at the point where a run of one thread would have met it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tolv {

class WorkerPool {
 public:
  static constexpr std::size_t kMostThreads = 8;

  /// One piece of work for a worker; Run must not throw. The job must outlive its
  /// Start until Finish returns.
  class Job {
   public:
    virtual void Run() noexcept = 0;

   protected:
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() = default;

   private:
    friend class WorkerPool;
    friend class PieceWork;
    enum class State { kIdle, kQueued, kRunning };
    State state_ = State::kIdle;
    bool done_ = false;
    bool firstWorkerOnly_ = false;
  };

  /// `threads` workers beside the calling thread, at most kMostThreads; none means
  /// every piece of work is done on the calling thread, and no thread is ever made.
  /// The threads are made when work first comes.
  explicit WorkerPool(std::size_t threads);
  /// Waits for the work under way; work not begun is not done.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// The workers that suit this machine: one fewer than the processors this process
  /// may run on (its affinity mask, so that `taskset -c 0` gives none), at most
  /// kMostThreads.
  static std::size_t ThreadsForThisMachine();

  std::size_t size() const { return size_; }

  /// Hands the job to a worker, always the same one: what jobs allocate then comes
  /// from one arena of the allocator, which keeps what is freed for that thread, and
  /// not from one per worker. False when the pool has no thread (or none could be
  /// made): then the job is not done at all.
  bool Start(Job& job);
  /// Waits until the job has been done, or takes it back when no worker has begun it
  /// yet. True when it was done.
  bool Finish(Job& job);

  /// Ends the threads once the jobs they are doing are done; jobs not begun stay
  /// queued, and the next Start or ForEach makes the threads again. Afterwards the
  /// process has no thread of this pool, as a fork needs: a forked child gets only
  /// the calling thread, and a lock that another thread held in that moment would
  /// stay held in the child forever.
  void EndThreads();

 private:
  friend class PieceWork;
  bool MakeThreads();
  /// Wakes a worker for a job that any may take: one of the others when there are
  /// `others`, so that the first one stays free for its own.
  void WakeForAnyone(bool others);
  void Work(bool first);

  std::size_t size_;
  std::mutex mutex_;
  // A job was queued, or the threads are to end: for the first worker, which takes
  // the jobs of Start and any other, and for the others.
  std::condition_variable wakeFirst_;
  std::condition_variable wake_;
  std::condition_variable finished_;  // a job was done
  std::deque<Job*> queue_;
  std::vector<std::thread> threads_;
  bool ending_ = false;
};

/// Work in pieces that the workers take in order, one after the other, while the
/// thread that made it goes on with other work and comes for each piece when it needs
/// it: Need returns once the piece is done, by a worker or, when no worker has begun it
/// yet, by the calling thread itself right then. So without workers each piece is done
/// exactly when it is needed. A piece is done once, by one thread; pieces may be done
/// at the same time on several threads.
class PieceWork {
 public:
  using Call = void (*)(void* context, std::size_t piece) noexcept;

  /// The pieces [0, count); `call` must not throw, and `context` must outlive this.
  PieceWork(WorkerPool& workers, std::size_t count, Call call, void* context);
  /// No worker begins another piece; those begun are waited for.
  ~PieceWork();
  PieceWork(const PieceWork&) = delete;
  PieceWork& operator=(const PieceWork&) = delete;

  void Need(std::size_t piece);

 private:
  class Helper final : public WorkerPool::Job {
   public:
    PieceWork* work = nullptr;
    void Run() noexcept override;
  };
  enum : int { kFree, kBegun, kDone };
  // Does the piece unless another thread has begun it; true when this thread did it.
  bool Do(std::size_t piece) noexcept;
  void TakePieces() noexcept;

  WorkerPool& workers_;
  std::size_t count_;
  Call call_;
  void* context_;
  std::unique_ptr<std::atomic<int>[]> states_;
  std::atomic<std::size_t> next_{0};  // the next piece a worker looks at
  std::atomic<bool> stopping_{false};
  std::array<Helper, WorkerPool::kMostThreads> helpers_;
  std::size_t started_ = 0;
};

/// Calls body(i) for every i in [0, count), spread over the workers and the calling
/// thread, and returns when every call has returned. body must not throw; calls for
/// different i run at the same time.
template <typename Body>
void ForEach(WorkerPool& workers, std::size_t count, Body&& body) {
  constexpr std::size_t kPiece = 32;
  struct Context {
    Body& body;
    std::size_t count;
  } context{body, count};
  PieceWork work(
      workers, (count + kPiece - 1) / kPiece,
      [](void* c, std::size_t piece) noexcept {
        auto& [calls, last] = *static_cast<Context*>(c);
        for (std::size_t i = piece * kPiece; i < std::min(last, (piece + 1) * kPiece); ++i)
          calls(i);
      },
      &context);
  for (std::size_t piece = 0; piece * kPiece < count; ++piece) work.Need(piece);
}

}  // namespace tolv
