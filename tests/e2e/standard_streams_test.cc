// Standard input, output or error closed when tolv starts (`tolv >&-` in a script):
// the first file tolv opens would take the closed descriptor, and the console would
// write into the listing. Each must be opened on /dev/null instead.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

TEST(StandardStreams, ClosedStreamsTakeNoFileOfTheRun) {
  // Enough areas that the console writes out its buffer while the listing is open.
  std::string config = "AVAIL,LIST.TXT\r\nNODATE\r\n";
  std::string listing = "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n";
  for (int area = 1; area <= 200; ++area) {
    config += "AREA,Uploads of the board seen for the " + std::to_string(area) + ". time,UP\\,\r\n";
    listing += "A.ZIP               3 A file\r\n";
  }
  const std::string files = "A.ZIP A file\r\n";
  for (int stream : {0, 1, 2}) {
    TempDir work;
    WriteBytes(work / "TOLV.CFG", config);
    WriteBytes(work / "UP/FILES.BBS", files);
    WriteBytes(work / "UP/A.ZIP", "abc");
    TolvRun run;
    run.directory = work.path();
    run.closedStreams = {stream};
    run.timeoutSeconds = 10;
    TolvResult result = RunTolv(run);
    EXPECT_EQ(0, result.status) << "stream " << stream << "\n" << result.console;
    EXPECT_EQ(listing, ReadBytes(work / "LIST.TXT")) << "stream " << stream;
    EXPECT_EQ(files, ReadBytes(work / "UP/FILES.BBS")) << "stream " << stream;
    if (stream == 1) {
      EXPECT_EQ("", result.console);
    } else {
      EXPECT_EQ(0u, result.console.find("TOLV 90.04.24; File area listing utility\n"))
          << result.console;
      EXPECT_NE(std::string::npos, result.console.find("\nElapsed time: "));
    }
    EXPECT_EQ("", result.errors) << "stream " << stream;
  }
}

}  // namespace
}  // namespace tolv::testing
