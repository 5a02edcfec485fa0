// A quiet run that goes wrong: its whole console log, up to the report, still reaches
// the sysop, and standard error is as without --quiet. (Good runs and unknown
// keywords are boards: quiet_good_run, quiet_unknown_keywords.)
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

std::string Masked(const std::string& console) {
  static const std::regex kAddress(" at address [0-9A-F]{4}:[0-9A-F]{4}\n");
  return std::regex_replace(console, kAddress, " at address XXXX:XXXX\n");
}

TEST(QuietRun, FailureShowsTheWholeLog) {
  TempDir work;
  // The second area has no FILES.BBS.
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\nAREA,Uploads,UP\\,\r\nAREA,Games,GAMES\\,\r\n");
  WriteBytes(work / "UP/FILES.BBS", "GAME.ZIP A fine game\r\n");
  WriteBytes(work / "UP/GAME.ZIP", "game");
  std::filesystem::create_directory(work / "GAMES");
  const std::string log =
      "TOLV 90.04.24; File area listing utility\n"
      "\n"
      "Reading TOLV.CFG\n"
      "\n"
      "Writing ALL.TXT in ASCII\n"
      "\n"
      "Uploads... \n"
      "Games... \n"
      "File not found in module TOLV0424 at address XXXX:XXXX\n";

  TolvRun loud;
  loud.directory = work.path();
  const TolvResult told = RunTolv(loud);

  TolvRun quiet = loud;
  quiet.arguments = {"--quiet"};
  const TolvResult piped = RunTolv(quiet);
  EXPECT_EQ(1, piped.status);
  EXPECT_EQ(log, Masked(piped.console));
  EXPECT_EQ(told.errors, piped.errors);

  // On a terminal: the same log, no clear screen and no progress texts, then the key.
  quiet.onTerminal = true;
  const TolvResult shown = RunTolv(quiet);
  EXPECT_EQ(1, shown.status);
  EXPECT_EQ(log + "\nHit any key to return to system\n", Masked(shown.console));
}

}  // namespace
}  // namespace tolv::testing
