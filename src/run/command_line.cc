/*
 * Sorts the program's arguments into a request, options and a tail. ParseCommandLine first looks
 * for a lone help or version word, then takes flags from the front through TakeFlag, and joins
 * what remains into the tail. A bad flag ends the reading at once, with the tail still empty.
 */
#include "run/command_line.h"

namespace tolv {
namespace {

constexpr std::string_view kUsage =
    "Usage: tolv [--quiet | -q] [--dry-run | -n] [--] [configuration file]\n"
    "       tolv --help | --version\n";

// What --help prints after the usage lines.
constexpr std::string_view kHelp =
    "\n"
    "Reads the configuration file (TOLV.CFG in the current directory by default),\n"
    "matches every area's FILES.BBS against the files really there and writes the\n"
    "listings that AVAIL and AVAILANSI name. See tolv(1).\n"
    "\n"
    "  -q, --quiet    write nothing on standard output unless the run fails or\n"
    "                 meets unknown keywords; then write its whole console log\n"
    "  -n, --dry-run  change no file: show the changes to each FILES.BBS as a\n"
    "                 unified diff, and the size of each listing\n"
    "  --             end of the flags; a configuration name beginning with \"-\"\n"
    "                 follows it\n"
    "\n"
    "Exit status: 0 done, 1 ended by a failure, 2 unknown configuration keywords\n"
    "or a bad command line.\n";

// Sets the option a flag stands for; false when the word is no flag of TOLV's.
bool TakeFlag(std::string_view word, RunOptions& options) {
  if (word == "--quiet") {
    options.quiet = true;
    return true;
  }
  if (word == "--dry-run") {
    options.dryRun = true;
    return true;
  }
  // Long flags must match in full; without this line "--q" would be read as letters.
  if (word.starts_with("--")) return false;
  // The letters are collected in a copy, so a word such as "-qx" that fails at its second letter
  // leaves the caller's options unchanged.
  RunOptions letters = options;
  for (char letter : word.substr(1)) {
    if (letter == 'q')
      letters.quiet = true;
    else if (letter == 'n')
      letters.dryRun = true;
    else
      return false;
  }
  options = letters;
  return true;
}

bool IsFlagWord(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  // These words count only when alone: in "--help x" the first word reaches TakeFlag and is
  // reported as a bad flag.
  if (arguments.size() == 1) {
    std::string_view only = arguments.front();
    if (only == "--help" || only == "-h" || only == "/?") {
      line.request = CommandLine::Request::kShowHelp;
      return line;
    }
    if (only == "--version") {
      line.request = CommandLine::Request::kShowVersion;
      return line;
    }
  }
  std::size_t next = 0;
  for (; next < arguments.size() && IsFlagWord(arguments[next]); ++next) {
    if (arguments[next] == "--") {
      // The break skips the loop's own step, so "--" is passed here; otherwise it would become the
      // first word of the tail.
      ++next;
      break;
    }
    if (!TakeFlag(arguments[next], line.options)) {
      line.request = CommandLine::Request::kBadFlag;
      line.badFlag = arguments[next];
      return line;
    }
  }
  for (std::size_t i = next; i < arguments.size(); ++i) {
    // The blank depends on the position and not on the tail's content, so an empty first word
    // still leaves a blank before the second.
    if (i > next) line.tail += ' ';
    line.tail += arguments[i];
  }
  return line;
}

std::string HelpText() { return std::string(kUsage) + std::string(kHelp); }

std::string_view UsageText() { return kUsage; }

}  // namespace tolv
