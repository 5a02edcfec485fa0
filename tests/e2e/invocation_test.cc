// The command line: help and version instead of a run, and the arguments that name
// the configuration file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

TolvResult RunWith(const TempDir& work, std::vector<std::string> arguments) {
  TolvRun run;
  run.directory = work.path();
  run.arguments = std::move(arguments);
  return RunTolv(run);
}

TEST(Invocation, HelpAndVersionRunNothing) {
  TempDir work;
  // A configuration that would write a listing, to show that none is read.
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\n");
  for (const char* help : {"--help", "-h", "/?"}) {
    TolvResult result = RunWith(work, {help});
    EXPECT_EQ(0, result.status) << help;
    EXPECT_EQ(0u, result.console.find("Usage: tolv [configuration file]\n")) << help;
  }
  TolvResult version = RunWith(work, {"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("TOLV 90.04.24; File area listing utility\n", version.console);
  EXPECT_FALSE(std::filesystem::exists(work / "ALL.TXT"));
}

TEST(Invocation, ArgumentsJoinIntoOneName) {
  TempDir work;
  WriteBytes(work / "My Board.cfg", "AVAIL,ALL.TXT\r\n");
  // Two arguments are one name with a blank inside; help among others is a name too.
  TolvResult result = RunWith(work, {"my", "board.cfg"});
  EXPECT_EQ(0, result.status) << result.console;
  EXPECT_NE(std::string::npos, result.console.find("Reading MY BOARD.CFG\n"));
  EXPECT_TRUE(std::filesystem::exists(work / "ALL.TXT"));

  TolvResult notHelp = RunWith(work, {"--help", "me"});
  EXPECT_EQ(1, notHelp.status);
  EXPECT_NE(std::string::npos, notHelp.console.find("Reading --HELP ME\n"));
}

}  // namespace
}  // namespace tolv::testing
