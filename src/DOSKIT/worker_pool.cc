/*
 * Runs queued jobs on threads made at first need, and spreads numbered pieces of work over them.
 * Start queues one job that the first worker alone may take, while PieceWork queues helpers open
 * to every worker. The pool's mutex guards the queue, the job states and the ending flag; pieces
 * are claimed through atomics without it. The queue holds plain pointers, so a queued job must go
 * through Finish before it is destroyed, as PieceWork's destructor sees to for its helpers.
 */
#include "DOSKIT/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <system_error>

namespace tolv {

WorkerPool::WorkerPool(std::size_t threads) : size_(std::min(threads, kMostThreads)) {}

WorkerPool::~WorkerPool() { EndThreads(); }

std::size_t WorkerPool::ThreadsForThisMachine() {
  std::size_t processors = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    auto mine = static_cast<std::size_t>(CPU_COUNT(&allowed));
    processors = processors == 0 ? mine : std::min(processors, mine);
  }
  if (processors <= 1) return 0;
  // One processor is left for the calling thread: 8 processors with 4 allowed give at most 3
  // workers.
  return std::min(processors - 1, kMostThreads);
}

bool WorkerPool::MakeThreads() {
  if (!threads_.empty()) return true;
  try {
    // The capture is evaluated before the thread enters the vector, so it is true for the first
    // worker alone. Callers hold mutex_, which keeps new workers waiting until the queue is
    // filled.
    while (threads_.size() < size_)
      threads_.emplace_back([this, first = threads_.empty()] { Work(first); });
  } catch (const std::system_error&) {
    // Fewer threads, or none: the work is done all the same, on fewer of them.
  }
  return !threads_.empty();
}

bool WorkerPool::Start(Job& job) {
  if (size_ == 0) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!MakeThreads()) return false;
    // Queued first: out of memory there, the job is as it was.
    queue_.push_back(&job);
    job.state_ = Job::State::kQueued;
    job.done_ = false;
    job.firstWorkerOnly_ = true;
  }
  wakeFirst_.notify_one();
  return true;
}

void WorkerPool::WakeForAnyone(bool others) {
  // Workers after the first sleep on wake_, so with a single thread a notify there would wake
  // nobody.
  if (others)
    wake_.notify_one();
  else
    wakeFirst_.notify_one();
}

bool WorkerPool::Finish(Job& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  // No worker has begun the job: it leaves the queue and will not run, which false tells the
  // caller.
  if (job.state_ == Job::State::kQueued) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
    job.state_ = Job::State::kIdle;
    return false;
  }
  finished_.wait(lock, [&] { return job.state_ == Job::State::kIdle; });
  return job.done_;
}

void WorkerPool::EndThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (threads_.empty()) return;
    ending_ = true;
  }
  wake_.notify_all();
  wakeFirst_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  // With the flag down again, a later Start can make new threads.
  ending_ = false;
}

void WorkerPool::Work(bool first) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto mine = [&] {
    return std::find_if(queue_.begin(), queue_.end(),
                        [&](const Job* job) { return first || !job->firstWorkerOnly_; });
  };
  std::condition_variable& wake = first ? wakeFirst_ : wake_;
  for (;;) {
    wake.wait(lock, [&] { return ending_ || mine() != queue_.end(); });
    if (ending_) return;
    auto taken = mine();
    Job* job = *taken;
    queue_.erase(taken);
    // Set under the same lock that took the job off the queue, so Finish never looks there for a
    // job that is gone.
    job->state_ = Job::State::kRunning;
    // Each worker woken wakes the next while work is left, so the thread that queued
    // it wakes only one.
    const bool more = std::any_of(queue_.begin(), queue_.end(),
                                  [](const Job* next) { return !next->firstWorkerOnly_; });
    const bool others = threads_.size() > 1;
    lock.unlock();
    if (more) WakeForAnyone(others);
    job->Run();
    lock.lock();
    // The job is not touched once the lock is released after this, since a caller returning from
    // Finish may destroy it.
    job->state_ = Job::State::kIdle;
    job->done_ = true;
    finished_.notify_all();
  }
}

PieceWork::PieceWork(WorkerPool& workers, std::size_t count, Call call, void* context)
    : workers_(workers),
      count_(count),
      call_(call),
      context_(context),
      states_(new std::atomic<int>[count]) {
  for (std::size_t piece = 0; piece < count; ++piece)
    states_[piece].store(kFree, std::memory_order_relaxed);
  // The calling thread does a piece itself whenever it comes first, so the workers are
  // only ever ahead of it: as many as there are pieces beyond the first.
  std::size_t wanted = std::min(workers.size(), count > 0 ? count - 1 : 0);
  if (wanted == 0) return;
  bool others = false;
  {
    std::lock_guard<std::mutex> lock(workers.mutex_);
    if (!workers.MakeThreads()) return;
    wanted = std::min(wanted, workers.threads_.size());
    others = workers.threads_.size() > 1;
    try {
      // The lock is held for the whole loop, so no worker can take a helper yet and those queued
      // here are the last started_ entries, which a failure cuts off.
      for (; started_ < wanted; ++started_) {
        Helper& helper = helpers_[started_];
        helper.work = this;
        workers.queue_.push_back(&helper);
        helper.state_ = WorkerPool::Job::State::kQueued;
        helper.done_ = false;
      }
    } catch (const std::bad_alloc&) {
      // Out of memory: no helper is left queued for work that this failure ends.
      workers.queue_.erase(workers.queue_.end() - static_cast<std::ptrdiff_t>(started_),
                           workers.queue_.end());
      for (std::size_t i = 0; i < started_; ++i) helpers_[i].state_ = WorkerPool::Job::State::kIdle;
      throw;
    }
  }
  if (started_ > 0) workers.WakeForAnyone(others);
}

PieceWork::~PieceWork() {
  // Helpers stop before their next piece, so pieces not yet begun may stay undone; Finish then
  // waits for the running helpers, which still use this object.
  stopping_.store(true, std::memory_order_relaxed);
  for (std::size_t i = 0; i < started_; ++i) workers_.Finish(helpers_[i]);
}

void PieceWork::Helper::Run() noexcept { work->TakePieces(); }

bool PieceWork::Do(std::size_t piece) noexcept {
  int expected = kFree;
  // The exchange from free to begun succeeds for one thread only, so a piece is never done twice.
  if (!states_[piece].compare_exchange_strong(expected, kBegun, std::memory_order_acquire))
    return false;
  call_(context_, piece);
  // The release pairs with the acquire in Need, making what the call wrote visible to the thread
  // that waited.
  states_[piece].store(kDone, std::memory_order_release);
  states_[piece].notify_all();
  return true;
}

void PieceWork::TakePieces() noexcept {
  while (!stopping_.load(std::memory_order_relaxed)) {
    // Each helper draws a different number; a piece that Need has already claimed is passed over
    // by Do.
    std::size_t piece = next_.fetch_add(1, std::memory_order_relaxed);
    if (piece >= count_) return;
    Do(piece);
  }
}

void PieceWork::Need(std::size_t piece) {
  // A free piece is done here at once, so only a piece another thread has begun is waited for.
  if (Do(piece)) return;
  for (int state = states_[piece].load(std::memory_order_acquire); state != kDone;
       state = states_[piece].load(std::memory_order_acquire))
    states_[piece].wait(state, std::memory_order_acquire);
}

}  // namespace tolv
