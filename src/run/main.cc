// tolv: writes one listing of all files of a board's file areas.
#include <string>
#include <string_view>

#include "DOSKIT/terminal.h"
#include "base/version.h"
#include "run/program_run.h"
#include "textio/console.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tolv [configuration file]\n"
    "\n"
    "Reads the configuration file (TOLV.CFG in the current directory by default),\n"
    "matches every area's FILES.BBS against the files really there and writes the\n"
    "listings that AVAIL and AVAILANSI name. See tolv(1).\n"
    "\n"
    "Exit status: 0 done, 1 ended by a failure, 2 unknown configuration keywords.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail == "--help" || tail == "-h" || tail == "/?") {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  if (tail == "--version") {
    std::printf("%.*s\n", static_cast<int>(tolv::kBannerLine.size()), tolv::kBannerLine.data());
    return 0;
  }
  tolv::IgnoreSignalsOfWrites();
  tolv::Console console(tolv::StandardOutputIsTerminal(), stdout);
  tolv::Diagnostics diagnostics(stderr);
  return tolv::RunProgram(tail, console, diagnostics, tolv::ConsoleIsInteractive());
}
