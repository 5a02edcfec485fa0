// The command line: help and version instead of a run, the flags, and the arguments
// that name the configuration file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

constexpr const char* kUsage =
    "Usage: tolv [--quiet | -q] [--dry-run | -n] [--] [configuration file]\n"
    "       tolv --help | --version\n";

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
    EXPECT_EQ(0u, result.console.find(kUsage)) << help;
    EXPECT_EQ("", result.errors) << help;
  }
  TolvResult version = RunWith(work, {"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("TOLV 90.04.24; File area listing utility\n", version.console);
  EXPECT_FALSE(std::filesystem::exists(work / "ALL.TXT"));
}

TEST(Invocation, UnknownFlagsGiveTheUsage) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\n");
  const struct {
    std::vector<std::string> arguments;
    const char* told;
  } cases[] = {
      {{"-x"}, "tolv: unknown flag \"-x\"\n"},
      {{"--frobnicate", "TOLV.CFG"}, "tolv: unknown flag \"--frobnicate\"\n"},
      {{"-v"}, "tolv: unknown flag \"-v\"\n"},
      {{"-V"}, "tolv: unknown flag \"-V\"\n"},
      {{"-qx"}, "tolv: unknown flag \"-qx\"\n"},
      {{"--help", "me"}, "tolv: unknown flag \"--help\"\n"},
      {{"-q", "--version"}, "tolv: unknown flag \"--version\"\n"},
  };
  for (const auto& c : cases) {
    TolvResult result = RunWith(work, c.arguments);
    EXPECT_EQ(2, result.status) << c.told;
    EXPECT_EQ("", result.console) << c.told;
    EXPECT_EQ(std::string(c.told) + kUsage, result.errors);
  }
  EXPECT_FALSE(std::filesystem::exists(work / "ALL.TXT"));
}

TEST(Invocation, ArgumentsJoinIntoOneName) {
  TempDir work;
  WriteBytes(work / "My Board.cfg", "AVAIL,ALL.TXT\r\n");
  // Two arguments are one name with a blank inside.
  TolvResult result = RunWith(work, {"my", "board.cfg"});
  EXPECT_EQ(0, result.status) << result.console;
  EXPECT_NE(std::string::npos, result.console.find("Reading MY BOARD.CFG\n"));
  EXPECT_TRUE(std::filesystem::exists(work / "ALL.TXT"));
}

TEST(Invocation, FlagsBeforeTheName) {
  TempDir work;
  // "--" lets a name begin with "-"; the name is upper-cased as every name is, and
  // found whatever its letter case.
  WriteBytes(work / "-q", "AVAIL,DASH.TXT\r\n");
  TolvResult dash = RunWith(work, {"--", "-q"});
  EXPECT_EQ(0, dash.status) << dash.console;
  EXPECT_NE(std::string::npos, dash.console.find("Reading -Q\n")) << dash.console;
  EXPECT_TRUE(std::filesystem::exists(work / "DASH.TXT"));

  WriteBytes(work / "MY.CFG", "AVAIL,MINE.TXT\r\n");
  TolvResult quiet = RunWith(work, {"-q", "MY.CFG"});
  EXPECT_EQ(0, quiet.status);
  EXPECT_EQ("", quiet.console);
  EXPECT_EQ("", quiet.errors);
  EXPECT_TRUE(std::filesystem::exists(work / "MINE.TXT"));

  // Once the name has begun, a word with "-" is part of it.
  TolvResult late = RunWith(work, {"MY.CFG", "-q"});
  EXPECT_EQ(1, late.status);
  EXPECT_NE(std::string::npos, late.console.find("Reading MY.CFG -Q\n")) << late.console;
}

// After a failure on a terminal any key ends the wait, a signal key such as Ctrl-C too,
// and the terminal is left as the shell had it: lines, echo and signal keys.
TEST(Invocation, KeyAfterAFailureLeavesTheTerminalAsItWas) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\nAREA,Uploads,NOPE\\,\r\n");
  const struct {
    const char* key;
    const char* what;
  } keys[] = {{"x", "a letter"}, {"\x03", "Ctrl-C"}, {"\x1c", "Ctrl-\\"}};
  for (const auto& k : keys) {
    TolvRun run;
    run.directory = work.path();
    run.onTerminal = true;
    run.lineMode = true;
    run.key = k.key;
    TolvResult result = RunTolv(run);
    EXPECT_EQ(1, result.status) << k.what;
    EXPECT_NE(std::string::npos, result.console.find("Hit any key to return to system"))
        << k.what << ": " << result.console;
    EXPECT_TRUE(result.terminalModesKept) << k.what;
  }
}

}  // namespace
}  // namespace tolv::testing
