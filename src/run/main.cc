// tolv: writes one listing of all files of a board's file areas.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "DOSKIT/terminal.h"
#include "base/version.h"
#include "run/command_line.h"
#include "run/program_run.h"
#include "textio/console.h"
#include "textio/diagnostics.h"

namespace {

// The length is passed along because a string_view need not end in a null character.
void Write(std::string_view text, std::FILE* out) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything is opened: a new file takes the lowest free descriptor, so with standard
  // output closed it could become the target of console text.
  tolv::OpenClosedStandardStreams();
  // The views point into argv, which lasts until the program ends.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const tolv::CommandLine line = tolv::ParseCommandLine(arguments);
  tolv::Diagnostics diagnostics(stderr);
  switch (line.request) {
    case tolv::CommandLine::Request::kShowHelp:
      Write(tolv::HelpText(), stdout);
      return tolv::kExitNormal;
    case tolv::CommandLine::Request::kShowVersion:
      Write(std::string(tolv::kBannerLine) + "\n", stdout);
      return tolv::kExitNormal;
    case tolv::CommandLine::Request::kBadFlag:
      // The message and usage go to the error stream, leaving standard output empty for a caller
      // that reads it.
      diagnostics.Tell("unknown flag " + tolv::Quoted(line.badFlag));
      Write(tolv::UsageText(), stderr);
      return tolv::kExitUsage;
    case tolv::CommandLine::Request::kRun:
      break;
  }
  tolv::IgnoreSignalsOfWrites();
  // Made only for a real run; the other requests have returned by now.
  tolv::Console console(tolv::StandardOutputIsTerminal(), stdout);
  return tolv::RunProgram(line.options, line.tail, console, diagnostics,
                          tolv::ConsoleIsInteractive());
}
