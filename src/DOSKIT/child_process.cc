#include "DOSKIT/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace tolv {
namespace {

using Clock = std::chrono::steady_clock;

// The child's end of the pipe, once its descriptors are laid out.
constexpr int kOutput = 3;
// How a child ends that could not be bounded, whose work threw or whose output could
// not be handed back, or whose run had already ended.
constexpr int kExitNotBounded = 120;
constexpr int kExitFailed = 121;
constexpr int kExitOrphan = 122;

// Bytes of the length that comes before the output.
constexpr std::size_t kLengthBytes = 8;

// The address space the process has now, in bytes; 0 when it cannot be told.
std::size_t CurrentAddressSpace() {
  int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, 64> text{};
  ssize_t count = ::read(fd, text.data(), text.size() - 1);
  ::close(fd);
  std::size_t pages = 0;
  for (ssize_t i = 0; i < count && text[i] >= '0' && text[i] <= '9'; ++i)
    pages = pages * 10 + static_cast<std::size_t>(text[i] - '0');
  long pageSize = ::sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? pages * static_cast<std::size_t>(pageSize) : 0;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t count = ::write(fd, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

// Lowers a limit; one the run was given lower already stays as low.
bool Limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0) return false;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < hard) hard = limit.rlim_max;
  limit.rlim_max = hard;
  limit.rlim_cur = soft < hard ? soft : hard;
  return ::setrlimit(resource, &limit) == 0;
}

// Standard input, output and error on /dev/null, the pipe as descriptor 3, and no
// other descriptor open: nothing the run has open can be read or written.
bool LayOutDescriptors(int writeEnd) {
  int output = ::fcntl(writeEnd, F_DUPFD, kOutput);
  if (output < 0) return false;
  int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < kOutput; ++fd) {
    if (null < 0)
      ::close(fd);
    else if (null != fd && ::dup2(null, fd) < 0)
      return false;
  }
  if (output != kOutput && ::dup2(output, kOutput) < 0) return false;
  if (::close_range(kOutput + 1, ~0U, 0) != 0) {
    struct rlimit open {};
    ::getrlimit(RLIMIT_NOFILE, &open);
    const rlim_t last = std::min<rlim_t>(open.rlim_cur, 1 << 20);
    for (rlim_t fd = kOutput + 1; fd < last; ++fd) ::close(static_cast<int>(fd));
  }
  return true;
}

[[noreturn]] void RunChild(int writeEnd, pid_t parent, rlim_t addressSpace, rlim_t seconds,
                           const std::function<std::string()>& work) {
  // Killed with the run, even when the run itself is killed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kExitOrphan);
  // The processor-time bound ends the child; a write to a file fails and ends nothing.
  ::signal(SIGXCPU, SIG_DFL);
  ::signal(SIGXFSZ, SIG_IGN);
  if (!LayOutDescriptors(writeEnd) || !Limit(RLIMIT_CORE, 0, 0) || !Limit(RLIMIT_FSIZE, 0, 0) ||
      !Limit(RLIMIT_CPU, seconds, seconds + 1) || !Limit(RLIMIT_AS, addressSpace, addressSpace))
    ::_exit(kExitNotBounded);
  try {
    const std::string output = work();
    std::array<char, kLengthBytes> length{};
    for (std::size_t i = 0; i < kLengthBytes; ++i)
      length[i] = static_cast<char>((output.size() >> (8 * i)) & 0xFF);
    if (!WriteAll(kOutput, length.data(), length.size()) ||
        !WriteAll(kOutput, output.data(), output.size()))
      ::_exit(kExitFailed);
  } catch (...) {
    ::_exit(kExitFailed);
  }
  ::_exit(0);
}

// The parent's side: the child's pid and its end of the pipe, killed and reaped on the
// way out whatever happens.
class Child {
 public:
  Child(pid_t pid, int readEnd) : pid_(pid), readEnd_(readEnd) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
    ::close(readEnd_);
  }

  ChildResult Await(Clock::time_point deadline, std::size_t mostOutput) {
    std::string received;
    bool open = true;
    bool late = false;
    bool tooMuch = false;
    auto pause = std::chrono::microseconds(20);
    while (!reaped_) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) {
        late = true;
        break;
      }
      if (open) {
        open = ReadSome(received, left);
        tooMuch = received.size() > kLengthBytes + mostOutput;
        if (tooMuch) break;
        continue;
      }
      // The pipe closes as the child exits; it can be reaped a moment later.
      pid_t done = ::waitpid(pid_, &status_, WNOHANG);
      if (done == pid_ || (done < 0 && errno == ECHILD)) {
        reaped_ = true;
        statusKnown_ = done == pid_;
      } else if (done == 0) {
        const std::timespec wait{0, static_cast<long>(pause.count() * 1000)};
        ::nanosleep(&wait, nullptr);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
      }
    }
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
    if (late) return ChildResult{ChildEnd::kTooSlow, {}};
    if (tooMuch) return ChildResult{ChildEnd::kFailed, {}};
    if (statusKnown_) {
      if (WIFSIGNALED(status_))
        return ChildResult{WTERMSIG(status_) == SIGXCPU ? ChildEnd::kTooSlow : ChildEnd::kFailed,
                           {}};
      if (!WIFEXITED(status_) || WEXITSTATUS(status_) != 0)
        return ChildResult{ChildEnd::kFailed, {}};
    }
    // Whatever the status says, only a whole output counts: where SIGCHLD is ignored
    // the status is lost, and the length tells a complete hand-back from a cut one.
    if (received.size() < kLengthBytes) return ChildResult{ChildEnd::kFailed, {}};
    std::size_t length = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i)
      length |= static_cast<std::size_t>(static_cast<unsigned char>(received[i])) << (8 * i);
    if (length != received.size() - kLengthBytes) return ChildResult{ChildEnd::kFailed, {}};
    return ChildResult{ChildEnd::kFinished, received.substr(kLengthBytes)};
  }

 private:
  // Waits for output until the time left passes; false once the pipe is closed.
  bool ReadSome(std::string& received, Clock::duration left) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    struct pollfd ready {
      readEnd_, POLLIN, 0
    };
    int count = ::poll(&ready, 1, static_cast<int>(std::min<long long>(milliseconds, 60000)));
    if (count < 0) return errno == EINTR;
    if (count == 0) return true;
    std::array<char, 65536> block;
    ssize_t bytes = ::read(readEnd_, block.data(), block.size());
    if (bytes < 0) return errno == EINTR || errno == EAGAIN;
    received.append(block.data(), static_cast<std::size_t>(bytes));
    return bytes > 0;
  }

  void Reap() {
    pid_t done;
    do done = ::waitpid(pid_, &status_, 0);
    while (done < 0 && errno == EINTR);
    reaped_ = true;
    statusKnown_ = done == pid_;
  }

  pid_t pid_;
  int readEnd_;
  int status_ = 0;
  bool reaped_ = false;
  bool statusKnown_ = false;
};

}  // namespace

ChildResult RunInChildProcess(const std::function<std::string()>& work, const ChildBounds& bounds) {
  const Clock::time_point deadline = Clock::now() + bounds.mostTime;
  const rlim_t addressSpace = CurrentAddressSpace() + bounds.mostMemory;
  const auto seconds =
      static_cast<rlim_t>(std::max<long long>(1, bounds.mostProcessorTime.count()));
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return ChildResult{};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return ChildResult{};
  }
  if (pid == 0) {
    ::close(ends[0]);
    RunChild(ends[1], parent, addressSpace, seconds, work);
  }
  ::close(ends[1]);
  Child child(pid, ends[0]);
  return child.Await(deadline, bounds.mostOutput);
}

}  // namespace tolv
