// Runs that go wrong: a full disk, garbage for a configuration, huge files, a run
// killed in the middle of a rewrite. Each must end with its report and exit status,
// and lose nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

// Every test but the full-disk one leaves fileSizeLimit at -1; that one passes 4096 bytes.
TolvResult RunIn(const fs::path& directory, long long fileSizeLimit = -1) {
  TolvRun run;
  run.directory = directory;
  run.fileSizeLimit = fileSizeLimit;
  return RunTolv(run);
}

// The leading newline makes a match start at the beginning of a console line. The text stops after
// "at address " because the address itself is not part of what these tests check.
std::string Report(std::string_view message) {
  return "\n" + std::string(message) + " in module TOLV0424 at address ";
}

// The listing is written beside the old one; a full disk costs only the new text.
TEST(Faults, FullDiskLeavesTheListingAsItWas) {
  TempDir work;
  std::string files;
  // Each line is 49 bytes with its CR LF, so 400 of them make 19600 bytes, well past the 4096 the
  // run may write to a file. The old listing below is far shorter than the limit, so a partly
  // written new one could not pass for it.
  for (int i = 0; i < 400; ++i) files += " A heading line that is copied into the listing\r\n";
  WriteBytes(work / "UP/FILES.BBS", files);
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\nAREA,Uploads,UP\\,\r\n");
  const std::string old = "\r\nTOLV 90.04.24; File area listing utility\r\n\r\nLast night's\r\n";
  WriteBytes(work / "ALL.TXT", old);
  TolvResult result = RunIn(work.path(), 4096);
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.console.find(Report("Disk full"))) << result.console;
  EXPECT_EQ("tolv: Disk full: ALL.TXT (" + fs::canonical(work.path()).string() + "/ALL.TXT)\n",
            result.errors);
  EXPECT_EQ(old, ReadBytes(work / "ALL.TXT"));
  // The failed run must also remove its own unfinished temporary file.
  EXPECT_TRUE(Leftovers(work.path()).empty());
}

TEST(Faults, ListingOnAFullDevice) {
  TempDir work;
  // On Linux every write to /dev/full fails with ENOSPC, so the error arises without a size limit.
  WriteBytes(work / "TOLV.CFG", "AVAIL,/dev/full\r\n");
  TolvResult result = RunIn(work.path());
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.console.find(Report("Disk full"))) << result.console;
}

TEST(Faults, GarbageConfigurationEndsCleanly) {
  TempDir work;
  // The fixed seed gives the same 10 MiB on every run, so a failure can be repeated.
  std::mt19937 random(20261223);
  std::string garbage(10 * 1024 * 1024, '\0');
  for (char& byte : garbage) byte = static_cast<char>(random());
  WriteBytes(work / "TOLV.CFG", garbage);
  TolvResult result = RunIn(work.path());
  // Unknown keywords (2) or a configuration ending inside a keyword's fields (1);
  // never a crash, and nothing written either way.
  EXPECT_TRUE(result.status == 1 || result.status == 2) << result.status;
  // The one entry left in the folder is TOLV.CFG itself; a listing or a temporary file would make
  // it two.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()));
}

TEST(Faults, HundredThousandLinesAllListed) {
  TempDir work;
  std::string files;
  for (int i = 0; i < 100000; ++i) files += "F" + std::to_string(i) + ".ZIP Description\r\n";
  WriteBytes(work / "UP/FILES.BBS", files);
  // Only the last name exists on disk, so a single run shows both forms of entry: one with a size
  // and 99999 with the MISSING text.
  WriteBytes(work / "UP/F99999.ZIP", "abc");
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,ALL.TXT\r\nNODATE\r\nMISSING,-\r\nAREA,Uploads,UP\\,/M/W\r\n");
  TolvResult result = RunIn(work.path());
  ASSERT_EQ(0, result.status) << result.console;
  std::string listing = ReadBytes(work / "ALL.TXT");
  // One line end for each entry, plus three for the opening lines: a blank line, the title and
  // another blank line.
  EXPECT_EQ(100000 + 3, std::count(listing.begin(), listing.end(), '\n'));
  // The name fills 13 columns and the size is right-aligned in the next 8. The MISSING text starts
  // in column 14 and the description follows it at once, without padding.
  EXPECT_NE(std::string::npos, listing.find("\r\nF99999.ZIP          3 Description\r\n"));
  EXPECT_NE(std::string::npos, listing.find("\r\nF0.ZIP       -Description\r\n"));
  EXPECT_EQ(files, ReadBytes(work / "UP/FILES.BBS"));
}

TEST(Faults, LineLongerThanAStringIsIllegal) {
  TempDir work;
  // "A.ZIP " is 6 bytes, and 6 + 32762 = 32768, not counting the line end.
  WriteBytes(work / "UP/FILES.BBS", "A.ZIP " + std::string(32762, 'x') + "\r\n");  // 32768 bytes
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\nAREA,Uploads,UP\\,/W\r\n");
  std::string before = ReadBytes(work / "UP/FILES.BBS");
  TolvResult result = RunIn(work.path());
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.console.find(Report("Illegal function call")))
      << result.console;
  EXPECT_EQ(before, ReadBytes(work / "UP/FILES.BBS"));
}

// A folder that exists but lacks FILES.BBS reports "File not found"; here the folder's name
// belongs to a plain file, and the report is about the path instead.
TEST(Faults, AreaPathThatIsAFile) {
  TempDir work;
  WriteBytes(work / "UP", "not a directory");
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\nAREA,Uploads,UP\\,\r\n");
  TolvResult result = RunIn(work.path());
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.console.find(Report("Path not found"))) << result.console;
}

// Sparse files as large as 64 bits allow, which tmpfs (and XFS) let anyone make with
// truncate: the byte counts stay at the largest count instead of turning negative.
TEST(Faults, ByteCountsBeyondSixtyFourBitsStayAtTheLargest) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/dev/shm/tolv-test-XXXXXX";
  if (::mkdtemp(folder) == nullptr) GTEST_SKIP() << "no /dev/shm to make sparse files in";
  const fs::path area(folder);
  // Skips and failed assertions return early from the test, and the destructor still removes the
  // folder then. The error_code overload keeps a failed removal from throwing out of a destructor.
  struct Removal {
    fs::path path;
    ~Removal() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removal{area};
  for (const char* name : {"A.ZIP", "B.ZIP"}) {
    WriteBytes(area / name, "");
    // Extending a file this way stores no data. Two such sizes add up to 2^64 - 2, which would
    // wrap to -2 in a signed 64-bit count.
    if (::truncate((area / name).c_str(), INT64_MAX) != 0)
      GTEST_SKIP() << "/dev/shm holds no file of 2^63 - 1 bytes";
    // Must come after truncate, which sets the time anew. The date is 22 days before the frozen
    // clock's 2026-12-23, so both files fall within the 30 days of NEWFILES and NEW.TXT equals
    // ALL.TXT.
    SetModified(area / name, "2026-12-01 08:00:00");
  }
  WriteBytes(area / "FILES.BBS", "A.ZIP First\r\nB.ZIP Second\r\n");
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,ALL.TXT\r\nAVAILJSON,ALL.JSN\r\nNEWFILES,30,NEW.TXT\r\n"
             "NODATE\r\nDIRFOOTER,,!I\r\nFOOTER,,!K\r\nAREA,Big," +
                 area.string() + "/,\r\n");
  TolvResult result = RunIn(work.path());
  ASSERT_EQ(0, result.status) << result.console << result.errors;
  const std::string listing =
      "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n"
      "A.ZIP        %9223372036854775807 First\r\n"
      "B.ZIP        %9223372036854775807 Second\r\n"
      " 9223372036854775807 \r\n"
      " 9223372036854775807 \r\n";
  EXPECT_EQ(listing, ReadBytes(work / "ALL.TXT"));
  EXPECT_EQ(listing, ReadBytes(work / "NEW.TXT"));
  const std::string json = ReadBytes(work / "ALL.JSN");
  // The indentation tells the two totals apart: six blanks for the area's, two for the document's.
  EXPECT_NE(std::string::npos,
            json.find("\"files\": 2,\n      \"bytes\": 9223372036854775807,\n      \"entries\""))
      << json;
  EXPECT_NE(std::string::npos, json.find("\"files\": 2,\n  \"bytes\": 9223372036854775807\n}"))
      << json;
}

// Killed at any moment, a rewrite leaves FILES.BBS wholly old or wholly new; the next
// rewrite clears away the temporary file the killed run could not remove.
TEST(Faults, KilledRewriteLeavesOldOrNewFile) {
  TempDir work;
  std::string old;
  // Names run downwards from F99999, so sorting has to change the file.
  for (int i = 99999; i >= 0; --i) old += "F" + std::to_string(i) + ".ZIP Description of it\r\n";
  WriteBytes(work / "TOLV.CFG", "AREA,Uploads,UP\\,/S/W\r\n");

  // The sorted text that a whole run writes.
  WriteBytes(work / "UP/FILES.BBS", old);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunIn(work.path()).status);
  auto duration = std::chrono::steady_clock::now() - started;
  const std::string sorted = ReadBytes(work / "UP/FILES.BBS");
  // Were the two texts equal, the old-or-new check below would prove nothing.
  ASSERT_NE(old, sorted);

  std::mt19937 random(42);
  // Kill times are spread from the start to the length of one measured whole run, so they can land
  // before, during or after the rewrite.
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
  bool sawLeftover = false;
  for (int round = 0; round < 30; ++round) {
    // An earlier round may have finished its rewrite, so each begins again from the unsorted text.
    WriteBytes(work / "UP/FILES.BBS", old);
    RunKilledAfter(work.path(), std::chrono::microseconds(moment(random)));
    std::string now = ReadBytes(work / "UP/FILES.BBS");
    ASSERT_TRUE(now == old || now == sorted) << "round " << round << ": " << now.size() << " bytes";
    if (!Leftovers(work / "UP").empty()) {
      sawLeftover = true;
      ASSERT_EQ(0, RunIn(work.path()).status);
      EXPECT_TRUE(Leftovers(work / "UP").empty()) << "round " << round;
      EXPECT_EQ(sorted, ReadBytes(work / "UP/FILES.BBS"));
    }
  }
  // Where a kill lands depends on the machine's timing despite the fixed seed, so a test without a
  // leftover is noted, not failed.
  if (!sawLeftover) GTEST_LOG_(INFO) << "no kill landed inside a rewrite this time";
}

}  // namespace
}  // namespace tolv::testing
