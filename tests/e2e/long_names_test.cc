// Uploads under LONGNAMES whose names no FILES.BBS line can hold: a name with a line
// end inside would split its entry in two, one with an escape sequence would reach the
// callers' terminals. Such a file is told on standard error at every run, and never
// added, while the other new files are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

TEST(LongNames, NamesWithControlBytesAreToldAndNotAdded) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,ALL.TXT\r\nUPDATE,Not described\r\nNOFILE,FILES.BBS\r\nLONGNAMES\r\n"
             "AREA,Uploads,UP\\,/U\r\n");
  WriteBytes(work / "UP/FILES.BBS", "");
  for (const char* name :
       {"UP/two\r\nFAKE.ZIP Free.zip", "UP/esc\x1b[2J.zip", "UP/good name.zip"}) {
    WriteBytes(work / name, "333");
    SetModified(work / name, "2026-12-01 08:00:00");
  }
  // In the order of their DOS names, ESC~.... before TWO~....
  const std::string told =
      "tolv: UP\\FILES.BBS: \"esc\\x1B[2J.zip\" not added: its name holds a control byte, "
      "\"*\", \"?\", \"\\\" or \":\" (rename the file)\n"
      "tolv: UP\\FILES.BBS: \"two\\x0D\\x0AFAKE.ZIP Free.zip\" not added: its name holds a "
      "control byte, \"*\", \"?\", \"\\\" or \":\" (rename the file)\n";
  for (int runs = 1; runs <= 2; ++runs) {
    TolvRun run;
    run.directory = work.path();
    TolvResult result = RunTolv(run);
    EXPECT_EQ(0, result.status) << result.console;
    EXPECT_EQ(told, result.errors) << "run " << runs;
    EXPECT_EQ("\"good name.zip\" Not described\r\n", ReadBytes(work / "UP/FILES.BBS"))
        << "run " << runs;
    EXPECT_EQ(
        "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n"
        "good name.zip\r\n                    3  1-Dec-26 Not described\r\n",
        ReadBytes(work / "ALL.TXT"))
        << "run " << runs;
  }
}

}  // namespace
}  // namespace tolv::testing
