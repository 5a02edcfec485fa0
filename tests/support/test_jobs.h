// Jobs for the worker pool's tests: one that holds its worker until released, and one
// that counts how often it was run.
#pragma once

#include <atomic>
#include <thread>

#include "DOSKIT/worker_pool.h"

namespace tolv {

struct BlockingJob final : WorkerPool::Job {
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  void Run() noexcept override {
    started = true;
    while (!release) std::this_thread::yield();
  }
};

struct CountingJob final : WorkerPool::Job {
  std::atomic<int> runs{0};
  void Run() noexcept override { runs.fetch_add(1); }
};

}  // namespace tolv
