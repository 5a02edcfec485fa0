// Work done in a child process of its own, bounded in memory, processor time and
// wall-clock time, so that whatever goes wrong inside it (a crash, memory without end,
// a loop) ends that child and never the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tolv {

struct ChildBounds {
  std::size_t mostMemory = std::size_t{256} << 20;  // address space beyond the run's own
  std::chrono::seconds mostProcessorTime{3};        // then SIGXCPU ends it
  std::chrono::milliseconds mostTime{3000};         // wall clock: then it is killed
  std::size_t mostOutput = std::size_t{1} << 20;    // bytes handed back
};

enum class ChildEnd : std::uint8_t {
  kFinished,    // the work returned; the output is what it returned
  kFailed,      // it crashed, threw, ran out of memory or handed back too much
  kTooSlow,     // the processor-time or the wall-clock bound passed
  kNotStarted,  // no pipe or no process could be made
};

struct ChildResult {
  ChildEnd end = ChildEnd::kNotStarted;
  std::string output;  // empty unless kFinished
};

/// Runs `work` in a forked child and hands back the bytes it returns, through a pipe.
/// The child has its standard input, output and error on /dev/null and every other
/// descriptor closed but that pipe; it writes no core file and no file at all
/// (RLIMIT_CORE and RLIMIT_FSIZE 0), its address space may grow by `mostMemory`
/// (RLIMIT_AS), its processor time is bounded (RLIMIT_CPU), and it is killed when the
/// wall-clock bound passes or the run ends. Returns once the child is reaped: none
/// outlives the call, none is left a zombie. The child leaves by _exit, so buffers of
/// the run are never written twice.
/// The whole process is forked and the work runs in the copy: call this only while
/// the run has a single thread (DirectoryCache::EndThreads).
ChildResult RunInChildProcess(const std::function<std::string()>& work,
                              const ChildBounds& bounds = {});

}  // namespace tolv
