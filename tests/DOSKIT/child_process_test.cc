/*
 * Gives RunInChildProcess small pieces of work and checks three things: the output handed back,
 * the way the child ended, and that no child is left behind. Two tests run tables of cases inside
 * the test process. Three others fork a run of their own, because they lower a hard limit, change
 * how SIGCHLD is handled or kill the run; the first two report through the exit status, since a
 * failed expectation in a fork would not reach the parent. Each test must reap what it forked, or
 * a later NoChildLeft would fail.
 */
#include "DOSKIT/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace tolv {
namespace {

using namespace std::chrono_literals;
using testing::ReadBytes;
using testing::TempDir;

// Ends are compared as words, so that a failed expectation prints "too slow" and not a bare
// number.
const char* EndName(ChildEnd end) {
  switch (end) {
    case ChildEnd::kFinished:
      return "finished";
    case ChildEnd::kFailed:
      return "failed";
    case ChildEnd::kTooSlow:
      return "too slow";
    case ChildEnd::kNotStarted:
      return "not started";
  }
  return "?";
}

// No child of the test process is left, running or a zombie.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(ChildProcess, HandsBackExactlyWhatTheWorkReturns) {
  std::string binary;
  // Every byte value, NUL included, so output cut at a zero byte or changed as text would show.
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  const std::string cases[] = {
      "", "one line\r\n", binary,
      // More than a pipe holds at once: the parent reads while the child writes.
      std::string(300000, 'x') + binary,
      std::string(std::size_t{1} << 20, 'y'),  // exactly the bound
  };
  for (const std::string& output : cases) {
    SCOPED_TRACE(output.size());
    ChildResult result = RunInChildProcess([&] { return output; });
    EXPECT_STREQ(EndName(result.end), "finished");
    // Compared inside EXPECT_TRUE, so a mismatch does not print up to a mebibyte of bytes; the
    // trace above gives the size instead.
    EXPECT_TRUE(result.output == output);
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(ChildProcess, WhateverGoesWrongInTheChildEndsOnlyTheChild) {
  ChildBounds bounds;
  bounds.mostMemory = std::size_t{64} << 20;
  // Less than the elapsed time allowed, so the busy loop can use up its second of processor time
  // first. The pausing case uses next to none, and only the 1500 ms can end it.
  bounds.mostProcessorTime = 1s;
  bounds.mostTime = 1500ms;
  const struct {
    const char* what;
    std::function<std::string()> work;
    ChildEnd end;
  } cases[] = {
      {"a crash",
       [] {
         std::raise(SIGSEGV);
         return std::string("never");
       },
       ChildEnd::kFailed},
      {"an abort", []() -> std::string { std::abort(); }, ChildEnd::kFailed},
      {"an exception", []() -> std::string { throw std::runtime_error("inside"); },
       ChildEnd::kFailed},
      {"an allocation beyond the memory bound",
       [] {
         // 1 GiB against the 64 MiB allowed. Only one byte would be returned, so the output bound
         // cannot be what fails this case.
         std::string big(std::size_t{1} << 30, 'm');
         return big.substr(0, 1);
       },
       ChildEnd::kFailed},
      {"more output than the bound", [] { return std::string((std::size_t{1} << 20) + 1, 'z'); },
       ChildEnd::kFailed},
      {"an exit without output", []() -> std::string { ::_exit(0); }, ChildEnd::kFailed},
      {"a loop that never ends",
       [] {
         // volatile makes each turn a real access, so the compiler may not drop the loop.
         volatile unsigned long turns = 0;
         for (;;) turns = turns + 1;
         return std::string();
       },
       ChildEnd::kTooSlow},
      {"a wait that never ends",
       [] {
         for (;;) ::pause();
         return std::string();
       },
       ChildEnd::kTooSlow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto start = std::chrono::steady_clock::now();
    ChildResult result = RunInChildProcess(c.work, bounds);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_STREQ(EndName(result.end), EndName(c.end));
    EXPECT_EQ(result.output.size(), 0u);
    // The 1500 ms bound and one second to spare for ending and reaping the child.
    EXPECT_LT(took, 2500ms);
    EXPECT_TRUE(NoChildLeft());
  }
  // The run goes on as before.
  EXPECT_EQ(RunInChildProcess([] { return std::string("after"); }).output, "after");
}

TEST(ChildProcess, ARunGivenLowerLimitsKeepsThemAndStillRunsItsChildren) {
  // In a process of its own, since a hard limit can never be raised again.
  pid_t run = ::fork();
  ASSERT_GE(run, 0);
  if (run == 0) {
    struct rlimit memory {};
    ::getrlimit(RLIMIT_AS, &memory);
    // Less room than a child asks for: the address space the test has, and 64 MiB.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    // The first number in statm is the whole address space in pages. With 50000 pages of 4096
    // bytes the limit is 204800000 + 67108864 = 271908864 bytes. The hard limit goes down with the
    // soft one, so the child cannot raise it back.
    memory.rlim_cur = memory.rlim_max =
        pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (std::size_t{64} << 20);
    // Status 3 tells a limit that could not be set from a wrong result, which is 1.
    if (::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(3);
    ChildResult result = RunInChildProcess([] { return std::string("ran"); });
    ::_exit(result.end == ChildEnd::kFinished && result.output == "ran" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ChildProcess, TellsAnEndFromTheOutputWhereTheExitStatusIsLost) {
  // A run started with SIGCHLD ignored has its children reaped by the system, and
  // never learns how they ended.
  pid_t run = ::fork();
  ASSERT_GE(run, 0);
  if (run == 0) {
    ::signal(SIGCHLD, SIG_IGN);
    ChildResult whole = RunInChildProcess([] { return std::string(100000, 'w'); });
    ChildResult cut = RunInChildProcess([]() -> std::string {
      std::string partial(1000, 'c');
      // The kill comes before the return, so the 1000 bytes are never handed back. With the exit
      // status lost, the missing output has to give the failure away.
      std::raise(SIGKILL);
      return partial;
    });
    const bool ok = whole.end == ChildEnd::kFinished && whole.output.size() == 100000 &&
                    cut.end == ChildEnd::kFailed;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ChildProcess, TheChildSeesNoDescriptorOfTheRunAndWritesNoFile) {
  TempDir dir;
  const std::string listing = dir / "LIST.TXT";
  // A file the run has open, as a listing is; above the descriptors the child uses.
  int opened = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(opened, 0);
  int kept = ::fcntl(opened, F_DUPFD, 20);
  ASSERT_GE(kept, 20);
  ::close(opened);
  // The test's own standard output and error go to a file for the call.
  const std::string captured = dir / "captured";
  int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(capture, 0);
  // Text still buffered here would otherwise be flushed into the captured file once descriptor 1
  // points there.
  std::fflush(stdout);
  int savedOut = ::dup(1);
  int savedErr = ::dup(2);
  ::dup2(capture, 1);
  ::dup2(capture, 2);

  ChildResult result = RunInChildProcess([&] {
    std::string seen;
    // The child knows the number in kept, but the descriptor behind it must be closed: EBADF, and
    // not merely a failed write.
    seen += ::write(kept, "leak", 4) < 0 && errno == EBADF ? "closed " : "OPEN ";
    // The write must succeed and yet leave the captured file empty, so the work can print without
    // a failure and without being heard.
    seen += ::write(1, "out", 3) == 3 ? "out " : "OUT? ";
    seen += ::write(2, "err", 3) == 3 ? "err " : "ERR? ";
    std::printf("buffered\n");
    std::fflush(stdout);
    int file = ::open((dir / "WRITTEN").c_str(), O_WRONLY | O_CREAT, 0644);
    // Creating the file works, but its first byte is refused with EFBIG, the error for passing the
    // file size limit. The file is therefore found empty afterwards, not absent.
    seen += file >= 0 && ::write(file, "data", 4) < 0 && errno == EFBIG ? "refused" : "WRITTEN";
    return seen;
  });

  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  ::close(capture);
  ::close(kept);
  // Checked only after descriptors 1 and 2 are restored, so that failure messages reach the real
  // output.
  EXPECT_STREQ(EndName(result.end), "finished");
  EXPECT_EQ(result.output, "closed out err refused");
  EXPECT_EQ(ReadBytes(captured), "");
  EXPECT_EQ(ReadBytes(listing), "");
  EXPECT_EQ(ReadBytes(dir / "WRITTEN"), "");
  EXPECT_TRUE(NoChildLeft());
}

TEST(ChildProcess, TheChildEndsWithTheRunEvenWhenTheRunIsKilled) {
  // The test process takes in the orphans, so it sees how the child ends once the run
  // that started it is killed.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  pid_t run = ::fork();
  ASSERT_GE(run, 0);
  if (run == 0) {
    ChildBounds bounds;
    // Far beyond the three seconds waited below, so the child cannot end by its own bounds and
    // pass the test by accident.
    bounds.mostTime = 60s;
    bounds.mostProcessorTime = 60s;
    RunInChildProcess(
        [] {
          for (;;) ::pause();
          return std::string();
        },
        bounds);
    ::_exit(0);
  }
  // Time for the run to start its child; killed sooner, it might leave no orphan to watch.
  std::this_thread::sleep_for(200ms);
  ::kill(run, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);

  pid_t orphan = 0;
  for (auto waited = 0ms; waited < 3s && orphan <= 0; waited += 10ms) {
    // Gives 0 while the orphan still lives and its process id once it has ended, which also reaps
    // it.
    orphan = ::waitpid(-1, &status, WNOHANG);
    if (orphan == 0) std::this_thread::sleep_for(10ms);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_GT(orphan, 0) << "the child outlived the run";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace tolv
