/*
 * Finds a Chromium program and runs it once per page, giving back what it prints. DumpDom prepares
 * a temporary profile and the command line, and Run starts the process, collects its standard
 * output through a pipe and turns the way it ended into a BrowserResult. One deadline covers the
 * reading of the output, however many pieces it comes in.
 */
#include "support/browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/temp_dir.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSecondsAllowed = 120;

// The file test is needed as well, because folders pass the X_OK check too.
bool IsProgram(const fs::path& path) {
  return fs::is_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

// Runs the program with the arguments, its standard output kept, its standard error
// (Chromium's own complaints about D-Bus and the like) dropped. The program and what
// it starts are a process group of their own, ended whole when time runs out.
BrowserResult Run(const std::vector<std::string>& arguments) {
  BrowserResult result;
  int output[2];
  if (::pipe(output) != 0) {
    result.problem = "pipe failed";
    return result;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    // Standard input also comes from /dev/null, so the program cannot wait for the terminal of the
    // test run.
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::close(output[0]);
    ::close(output[1]);
    std::vector<char*> argv;
    // execv wants writable char pointers and a closing null. They point into these copies, which
    // therefore must not change once argv is being filled.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process, and the parent sees a failed run.
    _exit(127);
  }
  ::close(output[1]);
  if (child < 0) {
    ::close(output[0]);
    result.problem = "fork failed";
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsAllowed);
  char block[65536];
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remainder is cut to whole milliseconds, so less than one left already counts as timed
    // out.
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd ready{output[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      timedOut = polled == 0;
      break;
    }
    const ssize_t got = ::read(output[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    // The end of the output comes only when no process holds the write end any more, which is why
    // the parent closed its own copy before this loop.
    if (got <= 0) break;
    result.output.append(block, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  // A negative number addresses the process group the child made with setpgid. The kill comes
  // before waitpid, which would otherwise wait for a program that is still running.
  if (timedOut) ::kill(-child, SIGKILL);
  int waited = 0;
  ::waitpid(child, &waited, 0);
  if (timedOut) {
    result.problem = "Chromium did not finish within " + std::to_string(kSecondsAllowed) + " s";
  } else if (!WIFEXITED(waited) || WEXITSTATUS(waited) != 0) {
    // This is the raw wait status, not the exit code: an exit with 1 reads as 256.
    result.problem = "Chromium ended with status " + std::to_string(waited);
  } else {
    result.ok = true;
  }
  return result;
}

// A file URL for the path, every byte but the unreserved ones and "/" percent-encoded.
std::string FileUrl(const fs::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Bytes are taken as unsigned, which isalnum and the shift below rely on. A space becomes %20,
  // and a two-byte UTF-8 character becomes two escapes, such as %C3%A9.
  for (unsigned char c : fs::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

}  // namespace

std::optional<std::string> FindChromium() {
  // A name that is set but is no program gives nothing, without falling back to PATH. An empty
  // value counts as unset.
  if (const char* named = std::getenv("TOLV_CHROMIUM"); named != nullptr && *named != '\0')
    return IsProgram(named) ? std::optional<std::string>(named) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::vector<std::string> searched;
  for (std::string folder; std::getline(folders, folder, ':');) searched.push_back(folder);
  // The name is the outer loop, so a "chromium" late in PATH wins over a "chromium-browser" in an
  // earlier folder.
  for (const char* name : {"chromium", "chromium-browser"})
    for (const std::string& folder : searched)
      if (!folder.empty() && IsProgram(fs::path(folder) / name))
        return (fs::path(folder) / name).string();
  return std::nullopt;
}

BrowserResult DumpDom(const std::string& chromium, const fs::path& page) {
  // Has to live until Run has returned, as Chromium works in this folder.
  TempDir profile;
  // A content setting of the profile, not a command-line switch: it blocks every
  // script of the page and still lets --dump-dom read the document.
  WriteBytes(profile.path() / "Default" / "Preferences",
             R"({"profile":{"default_content_setting_values":{"javascript":2}}})");
  std::vector<std::string> arguments = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--disable-dev-shm-usage",
                                        "--user-data-dir=" + profile.path().string()};
  // Chromium refuses to start as root with its sandbox on.
  if (::geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.push_back("--dump-dom");
  arguments.push_back(FileUrl(page));
  return Run(arguments);
}

}  // namespace tolv::testing
