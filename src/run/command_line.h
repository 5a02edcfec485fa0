// The program's arguments: flags first, then the command tail that names the
// configuration file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "state/run_options.h"

namespace tolv {

struct CommandLine {
  enum class Request { kRun, kShowHelp, kShowVersion, kBadFlag };
  Request request = Request::kRun;
  RunOptions options;
  std::string tail;     // the words after the flags, joined with single blanks
  std::string badFlag;  // kBadFlag: the word as given
};

/// Reads the arguments (without the program's name). A command line of exactly one
/// word "--help", "-h" or "/?" asks for help, one of "--version" for the version.
/// Otherwise the flags come first: "--quiet"/"-q", "--dry-run"/"-n", letters of
/// short flags written together ("-qn"), and "--" ending them. The first word that is
/// not a flag begins the tail, and every word from there on is the tail's, whether it
/// begins with "-" or not; "-" alone and an empty word are not flags. Any other word
/// beginning with "-" before the tail is a bad flag.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

/// The text --help prints on standard output.
std::string HelpText();

/// The lines that follow a bad flag's message on standard error.
std::string_view UsageText();

}  // namespace tolv
