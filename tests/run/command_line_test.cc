/*
 * Gives word lists to ParseCommandLine and compares the request, options, tail or bad flag it
 * returns. Flags are read from the left until a double hyphen, which is dropped, or the first word
 * that is no flag; the remaining words are joined with single blanks into the tail. A help or
 * version word counts when it is the whole command line. An unknown flag gives kBadFlag, with the
 * whole word reported.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolv {
namespace {

using Request = CommandLine::Request;

TEST(CommandLine, FlagsComeBeforeTheTail) {
  // Short flags may share a hyphen: -qn sets quiet and dryRun, while one unknown letter spoils the
  // word, so -qx is reported as -qx. Next to other words /? belongs to the tail, but --help is a
  // bad flag unless the tail has begun. Blanks are kept: an empty word followed by -q gives a tail
  // of one blank and -q.
  const struct {
    std::vector<std::string_view> arguments;
    Request request;
    bool quiet, dryRun;
    const char* tail;  // for kBadFlag: the bad flag
  } cases[] = {
      {{}, Request::kRun, false, false, ""},
      {{"MY.CFG"}, Request::kRun, false, false, "MY.CFG"},
      {{"my", "board.cfg"}, Request::kRun, false, false, "my board.cfg"},
      {{"-q", "MY.CFG"}, Request::kRun, true, false, "MY.CFG"},
      {{"--quiet"}, Request::kRun, true, false, ""},
      {{"-n"}, Request::kRun, false, true, ""},
      {{"--dry-run", "--quiet", "x.cfg"}, Request::kRun, true, true, "x.cfg"},
      {{"-qn", "x.cfg"}, Request::kRun, true, true, "x.cfg"},
      {{"-nq"}, Request::kRun, true, true, ""},
      {{"-q", "-q"}, Request::kRun, true, false, ""},
      // "--" ends the flags: what follows is the tail, whatever it begins with.
      {{"--", "-q"}, Request::kRun, false, false, "-q"},
      {{"-q", "--", "--", "x"}, Request::kRun, true, false, "-- x"},
      {{"--"}, Request::kRun, false, false, ""},
      {{"-q", "--", "--help"}, Request::kRun, true, false, "--help"},
      // Once the tail has begun, every word is the tail's.
      {{"my.cfg", "-q"}, Request::kRun, false, false, "my.cfg -q"},
      {{"-q", "my", "-x", "--"}, Request::kRun, true, false, "my -x --"},
      // "-" alone, an empty word and a word of blanks are no flags.
      {{"-"}, Request::kRun, false, false, "-"},
      {{"-q", "-", "-q"}, Request::kRun, true, false, "- -q"},
      {{"", "-q"}, Request::kRun, false, false, " -q"},
      {{"  my.cfg"}, Request::kRun, false, false, "  my.cfg"},
      {{" -q"}, Request::kRun, false, false, " -q"},
      // Help and version only as the whole command line.
      {{"--help"}, Request::kShowHelp, false, false, ""},
      {{"-h"}, Request::kShowHelp, false, false, ""},
      {{"/?"}, Request::kShowHelp, false, false, ""},
      {{"--version"}, Request::kShowVersion, false, false, ""},
      {{"/?", "x"}, Request::kRun, false, false, "/? x"},
      {{"-q", "/?"}, Request::kRun, true, false, "/?"},
      {{"--", "--version"}, Request::kRun, false, false, "--version"},
      {{"--help", "me"}, Request::kBadFlag, false, false, "--help"},
      {{"-q", "--version"}, Request::kBadFlag, true, false, "--version"},
      // Unknown flags are never taken for a name.
      {{"-x"}, Request::kBadFlag, false, false, "-x"},
      {{"--frobnicate", "x.cfg"}, Request::kBadFlag, false, false, "--frobnicate"},
      {{"-v"}, Request::kBadFlag, false, false, "-v"},
      {{"-V"}, Request::kBadFlag, false, false, "-V"},
      {{"-qx"}, Request::kBadFlag, false, false, "-qx"},
      {{"-Q"}, Request::kBadFlag, false, false, "-Q"},
      {{"--quiet=yes"}, Request::kBadFlag, false, false, "--quiet=yes"},
      {{"--q"}, Request::kBadFlag, false, false, "--q"},
      {{"---"}, Request::kBadFlag, false, false, "---"},
      {{"-q", "-x", "x.cfg"}, Request::kBadFlag, true, false, "-x"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets mark the word limits in a failure message, as blanks may also stand inside a word.
    for (std::string_view word : c.arguments) shown += "[" + std::string(word) + "]";
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(c.request, line.request) << shown;
    // Options and tail are compared for kRun alone; in the other rows the columns quiet and dryRun
    // have no effect.
    if (c.request == Request::kRun) {
      EXPECT_EQ(c.quiet, line.options.quiet) << shown;
      EXPECT_EQ(c.dryRun, line.options.dryRun) << shown;
      EXPECT_EQ(c.tail, line.tail) << shown;
    }
    if (c.request == Request::kBadFlag) {
      EXPECT_EQ(c.tail, line.badFlag) << shown;
    }
  }
}

}  // namespace
}  // namespace tolv
