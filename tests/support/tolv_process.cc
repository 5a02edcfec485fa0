/*
 * Starts tolv in a forked child and collects its output and exit status. RunTolv uses pipes or a
 * pseudo-terminal and waits for the end; StartedTolv sends the output to unnamed files and leaves
 * the waiting to Wait. These paths set up the standard streams first and then enter ExecTolv,
 * which applies the rest of the TolvRun and does not return. RunKilledAfter goes its own way: it
 * executes tolv without a TolvRun and kills it after a delay.
 */
#include "support/tolv_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tolv::testing {
namespace {

// Runs in the child and ends it if a step fails: 125 for the user, 126 for the folder, 127 for the
// exec. _exit skips the exit handlers and buffered output copied from the test runner. The user
// changes before the chdir, so that user needs access to the folder.
[[noreturn]] void ExecTolv(const TolvRun& run) {
  if (run.user && !BecomeUser(*run.user)) _exit(125);
  if (::chdir(run.directory.c_str()) != 0) _exit(126);
  if (run.fileSizeLimit >= 0) {
    // Soft and hard limit are the same, so an unprivileged tolv cannot raise it again. Zero is a
    // real limit; a negative value leaves the inherited one.
    rlimit limit{static_cast<rlim_t>(run.fileSizeLimit), static_cast<rlim_t>(run.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (run.openFileLimit >= 0) {
    // What the test runner left open would count against the limit.
    ::close_range(3, ~0u, 0);
    rlimit limit{static_cast<rlim_t>(run.openFileLimit), static_cast<rlim_t>(run.openFileLimit)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // This comes after the caller has pointed the standard streams at their targets; earlier, its
  // dup2 would open them again.
  for (int stream : run.closedStreams) ::close(stream);
  ::setenv("TZ", run.timeZone.c_str(), 1);
  if (!run.clock.empty()) {
    ::setenv("TOLV_TEST_CLOCK", run.clock.c_str(), 1);
    std::string preload = TOLV_FROZEN_CLOCK;
    // A library preloaded already is kept, after the clock and parted from it by a colon.
    if (const char* earlier = std::getenv("LD_PRELOAD")) preload += std::string(":") + earlier;
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    // A sanitizer runtime wants to come first; the clock must come first here.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1", 0);
  }
  std::vector<char*> argv;
  std::string executable = TolvExecutable();
  argv.push_back(executable.data());
  // execv wants pointers to writable characters, so the arguments are copied. argv points into
  // these strings: the vector must not grow or go away before the exec.
  std::vector<std::string> arguments = run.arguments;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(executable.c_str(), argv.data());
  _exit(127);
}

// Follows the shell's convention: exit 3 gives 3, and death by SIGKILL (9) gives 137.
int StatusOf(int waited) {
  if (WIFEXITED(waited)) return WEXITSTATUS(waited);
  if (WIFSIGNALED(waited)) return 128 + WTERMSIG(waited);
  return -1;
}

// Reads both pipes to their ends, whichever has something to give. False when the
// timeout (in seconds, when positive) ran out first.
bool ReadBoth(int output, std::string& console, int errors, std::string& told, int timeout) {
  pollfd ends[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
  std::string* into[2] = {&console, &told};
  int open = 2;
  char block[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  bool inTime = true;
  while (open > 0) {
    // For poll, -1 means to wait without end, which is what a run without a timeout gets.
    int wait = -1;
    if (timeout > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The time left is worked out anew each round, so steady output cannot push the deadline
      // back. It stops at 0, since a negative number would make poll wait forever.
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    int ready = ::poll(ends, 2, wait);
    if (ready == 0) {
      inTime = false;
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll passes over a negative descriptor, so a finished pipe stays in the array as -1. A
      // hang-up also sets revents; the read then takes what is left and at last returns 0.
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      ssize_t got = ::read(ends[i].fd, block, sizeof block);
      if (got > 0) {
        into[i]->append(block, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(ends[i].fd);
        ends[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& end : ends)
    if (end.fd >= 0) ::close(end.fd);
  return inTime;
}

TolvResult RunPiped(const TolvRun& run) {
  int output[2];
  int errors[2];
  if (::pipe(output) != 0 || ::pipe(errors) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child == 0) {
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    // Streams 1 and 2 keep the write ends open. A spare copy left in tolv would hold a pipe open
    // after tolv closed its stream, and the reader would not see the end.
    for (int fd : {output[0], output[1], errors[0], errors[1]}) ::close(fd);
    ExecTolv(run);
  }
  ::close(output[1]);
  ::close(errors[1]);
  TolvResult result;
  if (!ReadBoth(output[0], result.console, errors[0], result.errors, run.timeoutSeconds)) {
    ::kill(child, SIGKILL);
    result.timedOut = true;
  }
  int waited = 0;
  if (run.timeoutSeconds > 0 && !result.timedOut) {
    // The pipes may close before the process ends (a closed standard stream, or one
    // handed on): the wait has its deadline too.
    for (int tenths = 0; tenths < run.timeoutSeconds * 10; ++tenths) {
      if (::waitpid(child, &waited, WNOHANG) == child) {
        result.status = StatusOf(waited);
        return result;
      }
      ::usleep(100000);
    }
    ::kill(child, SIGKILL);
    result.timedOut = true;
  }
  ::waitpid(child, &waited, 0);
  result.status = StatusOf(waited);
  return result;
}

TolvResult RunOnTerminal(const TolvRun& run) {
  termios raw{};
  ::cfmakeraw(&raw);  // what tolv writes arrives unchanged: no CR added before LF
  // cfmakeraw switched these modes off, and the control characters start as zero, so both are set:
  // 3 is Ctrl-C, 4 is Ctrl-D and 127 is DEL.
  if (run.lineMode) {
    raw.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    raw.c_cc[VINTR] = 3;
    raw.c_cc[VQUIT] = 28;
    raw.c_cc[VERASE] = 127;
    raw.c_cc[VKILL] = 21;
    raw.c_cc[VEOF] = 4;
    raw.c_cc[VSUSP] = 26;
  }
  winsize size{24, 80, 0, 0};
  int master = -1;
  // Standard error goes apart even here, so the terminal shows the console alone.
  int errors[2];
  if (::pipe(errors) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::forkpty(&master, nullptr, &raw, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    ::dup2(errors[1], STDERR_FILENO);
    ::close(errors[0]);
    ::close(errors[1]);
    ExecTolv(run);
  }
  ::close(errors[1]);
  TolvResult result;
  bool keyTyped = false;
  char block[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    // The 20 seconds start again with each block of output: they bound silence, not the whole run.
    int polled = ::poll(&ready, 1, 20000);
    if (polled == 0) {
      ::kill(child, SIGKILL);
      break;
    }
    if (polled < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ssize_t got = ::read(master, block, sizeof block);
    if (got <= 0) break;  // EIO once the child has closed the terminal
    result.console.append(block, static_cast<std::size_t>(got));
    // The search covers the whole console, because the prompt may arrive split over two reads.
    if (!keyTyped && result.console.find("Hit any key to return to system") != std::string::npos) {
      // tolv pauses and throws away keys typed ahead before it waits; type after that.
      ::usleep(600000);
      ::write(master, run.key.data(), run.key.size());
      keyTyped = true;
    }
  }
  termios after{};
  // The master end reports the modes of the terminal tolv used, so changes it did not undo show up
  // against those set at the start.
  result.terminalModesKept = ::tcgetattr(master, &after) == 0 && after.c_lflag == raw.c_lflag &&
                             after.c_iflag == raw.c_iflag;
  ::close(master);
  int waited = 0;
  ::waitpid(child, &waited, 0);
  result.status = StatusOf(waited);
  for (ssize_t got; (got = ::read(errors[0], block, sizeof block)) != 0;) {
    if (got > 0)
      result.errors.append(block, static_cast<std::size_t>(got));
    else if (errno != EINTR)
      break;
  }
  ::close(errors[0]);
  return result;
}

// An unnamed file for a run's output.
int UnnamedFile() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  // tmpfile's file goes away when its last descriptor closes; the duplicate keeps it alive past
  // the fclose.
  int fd = ::dup(::fileno(file));
  std::fclose(file);
  return fd;
}

std::string WholeOf(int fd) {
  std::string bytes;
  char block[4096];
  for (off_t at = 0;;) {
    // The child's writes moved the shared file position to the end, so a plain read would find
    // nothing; pread reads from its own offset.
    ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
    at += got;
  }
  return bytes;
}

}  // namespace

StartedTolv::StartedTolv(const TolvRun& run) : output_(UnnamedFile()), errors_(UnnamedFile()) {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(output_, STDOUT_FILENO);
    ::dup2(errors_, STDERR_FILENO);
    ExecTolv(run);
  }
}

StartedTolv::~StartedTolv() {
  // Wait sets pid_ to -1 once the child is reaped, so a number the system may have given to
  // another process is not killed here.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(output_);
  ::close(errors_);
}

TolvResult StartedTolv::Wait(double seconds) {
  TolvResult result;
  int waited = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Asked before the deadline is checked, so a run that has ended counts as ended even when the
    // time is up.
    pid_t done = ::waitpid(pid_, &waited, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut_ = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &waited, 0);
      break;
    }
    ::usleep(1000);
  }
  pid_ = -1;
  result.status = StatusOf(waited);
  result.console = WholeOf(output_);
  result.errors = WholeOf(errors_);
  return result;
}

std::string TolvExecutable() { return TOLV_EXECUTABLE; }

void RunKilledAfter(const std::filesystem::path& directory, std::chrono::microseconds after) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) _exit(126);
    ::execl(TolvExecutable().c_str(), "tolv", static_cast<char*>(nullptr));
    _exit(127);
  }
  // A child that ends sooner stays unreaped until the waitpid below, so its process number still
  // belongs to it when the kill is sent.
  std::this_thread::sleep_for(after);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

TolvResult RunTolv(const TolvRun& run) {
  return run.onTerminal ? RunOnTerminal(run) : RunPiped(run);
}

}  // namespace tolv::testing
