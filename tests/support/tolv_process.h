// Runs the real tolv executable the way a sysop does: in a folder, with arguments,
// its console piped or on a pseudo-terminal, with the clock frozen.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/unprivileged.h"

namespace tolv::testing {

struct TolvRun {
  std::filesystem::path directory;  // the working directory
  std::vector<std::string> arguments;
  bool onTerminal = false;  // standard input and output on a pty
  bool lineMode = false;    // on a terminal: lines, echo and signal keys, as a shell leaves it
  std::string key = "x";    // typed on the terminal when tolv asks for a key
  std::string clock = "2026-12-23 10:30:00";  // frozen wall clock, UTC; empty: real time
  long long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes, when not negative
  std::string timeZone = "UTC";
  long long openFileLimit = -1;    // RLIMIT_NOFILE, when not negative
  std::optional<User> user;        // run as this user (from root)
  std::vector<int> closedStreams;  // of 0, 1 and 2: closed when tolv starts
  int timeoutSeconds = 0;          // piped: killed after so long, when positive
};

struct TolvResult {
  std::string console;            // every byte written to standard output
  std::string errors;             // every byte written to standard error
  int status = -1;                // exit status, or 128 + signal
  bool timedOut = false;          // killed because it ran longer than its timeout
  bool terminalModesKept = true;  // on a terminal: its input modes after the run are those before
};

/// Runs tolv and waits for it. On a terminal, a key is typed when it asks for one.
TolvResult RunTolv(const TolvRun& run);

/// A piped run started beside others (another run, a program appending to a file) and
/// waited for later. Its output goes to unnamed files, so it never waits on a pipe.
class StartedTolv {
 public:
  explicit StartedTolv(const TolvRun& run);
  /// Kills the run if it is still going.
  ~StartedTolv();
  StartedTolv(const StartedTolv&) = delete;
  StartedTolv& operator=(const StartedTolv&) = delete;

  /// Waits at most `seconds` for the run to end; a run still going then is killed,
  /// and `timedOut` says so: a hang.
  TolvResult Wait(double seconds);
  bool timedOut() const { return timedOut_; }
  /// The process of the run while it goes.
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int output_ = -1;
  int errors_ = -1;
  bool timedOut_ = false;
};

/// Starts tolv with no arguments in the folder, its clock running, and kills it
/// outright (SIGKILL) after the time given, or waits for it if it ends before.
void RunKilledAfter(const std::filesystem::path& directory, std::chrono::microseconds after);

/// The path of the tolv executable under test.
std::string TolvExecutable();

}  // namespace tolv::testing
