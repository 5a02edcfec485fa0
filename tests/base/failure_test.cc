/*
 * Checks how a run-time failure is described and reported. A Failure carries a number and a call
 * site; FailureMessage turns the number into text, while ModuleOf and AddressOf turn the site into
 * a module name and a stable address. ReportFailure puts these together on the console, writes the
 * line for standard error and closes the open files. The tests go from these pieces to whole
 * reports, using real files in a temporary folder and captured streams.
 */
#include "base/failure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "DOSKIT/directory_cache.h"
#include "run/failure_report.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "textio/console.h"
#include "textio/diagnostics.h"
#include "textio/field_input.h"
#include "textio/file_channel.h"

namespace tolv {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(Failure, MessagesByNumber) {
  const struct {
    int number;
    const char* message;
  } cases[] = {
      {5, "Illegal function call"},    {13, "Type mismatch"},          {14, "Out of string space"},
      {24, "Device timeout"},          {25, "Device fault"},           {27, "Out of paper"},
      {52, "Bad file name or number"}, {53, "File not found"},         {54, "Bad file mode"},
      {55, "File already open"},       {57, "Device I/O error"},       {61, "Disk full"},
      {62, "Input past end of file"},  {64, "Bad file name"},          {67, "Too many files"},
      {68, "Device unavailable"},      {70, "Permission denied"},      {71, "Disk not ready"},
      {72, "Disk-media error"},        {75, "Path/File access error"}, {76, "Path not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, FailureMessage(c.number)) << c.number;
  // Numbers in the gaps between the known ones, and on either side of them, get the fallback text
  // instead of a neighbour's message.
  for (int number : {0, 1, 4, 6, 15, 26, 56, 58, 63, 65, 69, 73, 77, 255})
    EXPECT_EQ("Unprintable error", FailureMessage(number)) << number;
}

// Only the name after the last slash or backslash counts, so both path styles work and the folder
// has no say. Module names are padded with blanks to eight characters, and the comparison includes
// the padding.
TEST(Failure, ModuleOfASourceFileIsItsOwnNotItsFolders) {
  const struct {
    const char* file;
    const char* module;
  } cases[] = {
      {"/work/main/src/DOSKIT/directory_search.cc", "DOSKIT  "},
      {"src/DOSKIT/dos_paths.cc", "DOSKIT  "},
      {"C:\\TOLV\\SRC\\DOSKIT\\terminal.cc", "DOSKIT  "},
      {"/work/main/src/areas/QUICKSTR/sort_range.cc", "QUICKSTR"},
      {"/work/main/src/areas/SEARCH/search_sorted.cc", "SEARCH  "},
      {"/work/main/src/run/program_run.cc", "TOLV0424"},
      {"/work/main/src/textio/file_channel.cc", "TOLV0424"},
      {"/work/main/src/areas/scan_pass.cc", "TOLV0424"},
      // Moved to another folder, a file keeps its module.
      {"/work/main/src/textio/dos_paths.cc", "DOSKIT  "},
      {"/work/main/src/DOSKIT/scan_pass.cc", "TOLV0424"},
      {"main.cc", "TOLV0424"},
      {"not_a_source_file.cc", "TOLV0424"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.module, ModuleOf(c.file)) << c.file;
}

TEST(Failure, EverySourceFileHasItsModuleSetOnPurpose) {
  std::set<std::string> tree;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(TOLV_SOURCE_DIR) + "/src")) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) continue;
    // ModuleOf goes by the bare file name, so two files of one name in different folders could not
    // have different modules.
    EXPECT_TRUE(tree.insert(entry.path().filename().string()).second)
        << "two source files named " << entry.path().filename();
  }
  // The table is compared with src/ in both directions: adding, renaming or deleting a source file
  // there means changing SourceModules() as well.
  std::set<std::string> table;
  const std::set<std::string_view> modules{"DOSKIT  ", "QUICKSTR", "SEARCH  ", "TOLV0424"};
  for (const SourceModule& source : SourceModules()) {
    EXPECT_TRUE(table.insert(std::string(source.file)).second) << source.file << " listed twice";
    EXPECT_EQ(1u, modules.count(source.module)) << source.file << ": " << source.module;
  }
  for (const std::string& file : tree)
    EXPECT_EQ(1u, table.count(file)) << file << " has no module in the table";
  for (const std::string& file : table)
    EXPECT_EQ(1u, tree.count(file)) << file << " is in the table but not in src/";
}

// Accepts four hex digits, a colon and four more, in upper case only: "00AF:12C0" passes,
// "00af:12c0" does not.
bool IsAddress(const std::string& text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && !((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F')))
      return false;
  return true;
}

// The address depends on the file and the line but not on where the source tree lies, so reports
// from builds in different folders can be compared.
TEST(Failure, AddressesAreStable) {
  const CallSite site{"/work/main/src/textio/field_input.cc", 42};
  const std::string address = AddressOf(site);
  EXPECT_TRUE(IsAddress(address)) << address;
  EXPECT_EQ(address, AddressOf(CallSite{"/work/main/src/textio/field_input.cc", 42}));
  EXPECT_EQ(address, AddressOf(CallSite{"/home/sysop/tolv/src/textio/field_input.cc", 42}))
      << "a build from another folder gives the same address";
  EXPECT_NE(address, AddressOf(CallSite{"/work/main/src/textio/field_input.cc", 43}));
  EXPECT_NE(address, AddressOf(CallSite{"/work/main/src/textio/file_channel.cc", 42}));
  for (int line : {1, 9, 10, 255, 4096, 65535})
    EXPECT_TRUE(IsAddress(AddressOf(CallSite{"src/run/configuration.cc", line}))) << line;
}

TEST(Failure, NamesTheStatementThatCalledTheFailingOperation) {
  TempDir dir;
  WriteBytes(dir / "EMPTY", "");
  DirectoryCache directories;
  FileChannels files(directories);
  // Declared outside the try blocks so that the handlers can still read it.
  int line = 0;
  try {
    // __LINE__ + 1 names the very next line, so the call must stay directly below and begin there.
    // A line put between the two makes the address check fail.
    line = __LINE__ + 1;
    files.OpenFile(dir / "MISSING", 1, OpenMode::kInput);
    ADD_FAILURE() << "opened a missing file";
  } catch (const Failure& failure) {
    EXPECT_EQ(FailureNumber::kFileNotFound, failure.number());
    EXPECT_EQ("TOLV0424", failure.module());
    EXPECT_EQ(AddressOf(CallSite{__FILE__, line}), failure.address());
  }
  // Channel 1 is used again: the failed open above must not have left it taken.
  files.OpenFile(dir / "EMPTY", 1, OpenMode::kInput);
  try {
    line = __LINE__ + 1;
    ReadLine(files.Channel(1));
    ADD_FAILURE() << "read past the end";
  } catch (const Failure& failure) {
    EXPECT_EQ(FailureNumber::kInputPastEndOfFile, failure.number());
    EXPECT_EQ(AddressOf(CallSite{__FILE__, line}), failure.address());
  }
}

TEST(FailureReport, WritesTheReportThenClosesEveryFile) {
  const struct {
    FailureNumber number;
    CallSite site;
    std::string line;  // the report's line, without its address
  } cases[] = {
      {FailureNumber::kFileNotFound,
       {"/work/main/src/areas/description_file.cc", 15},
       "File not found in module TOLV0424 at address "},
      {FailureNumber::kPathNotFound,
       {"/work/main/src/DOSKIT/directory_search.cc", 80},
       "Path not found in module DOSKIT   at address "},
      {FailureNumber::kIllegalFunctionCall,
       {"/work/main/src/areas/QUICKSTR/sort_range.cc", 7},
       "Illegal function call in module QUICKSTR at address "},
  };
  // Folder, streams and channels are made anew for each failure, since a report closes the files
  // and leaves its text behind.
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "FILES.BBS", "old\r\n");
    testing::CapturedStream out;
    Console console(false, out.file());
    DirectoryCache directories;
    FileChannels files(directories);
    // The two open modes end differently. LIST.TXT keeps what was printed, down to the half line,
    // with no line end added. FILES.BBS is open for replacement, so its unfinished new text is
    // thrown away and the old content stays.
    files.OpenFile(dir / "LIST.TXT", 1, OpenMode::kOutput);
    files.OpenFile(dir / "FILES.BBS", 2, OpenMode::kReplace);
    PrintText(files.Channel(1), "listed", Ending::kEndLine);
    PrintText(files.Channel(1), "half a line");
    PrintText(files.Channel(2), "new\r\n");

    PrintText(console, "Reading TOLV.CFG", Ending::kEndLine);
    // Leaves the console in the middle of a line, so the report has to end that line before its
    // own text.
    PrintText(console, "Uploads ... ");
    testing::CapturedStream errors;
    Diagnostics diagnostics(errors.file());
    // The failure names no subject, so the place passed here, "UP\\" and "area 1", is what
    // standard error shows.
    ReportFailure(Failure(c.number, c.site), console, diagnostics, {"UP\\", "area 1"}, files,
                  false);

    EXPECT_EQ("Reading TOLV.CFG\nUploads ... \n" + c.line + AddressOf(c.site) + "\n", out.Text())
        << c.line;
    EXPECT_EQ(
        "tolv: " + std::string(FailureMessage(static_cast<int>(c.number))) + ": UP\\ (area 1)\n",
        errors.Text());
    EXPECT_EQ(0u, files.openCount());
    EXPECT_EQ("listed\r\nhalf a line", ReadBytes(dir / "LIST.TXT"));
    EXPECT_EQ("old\r\n", ReadBytes(dir / "FILES.BBS"));
    // Two entries are LIST.TXT and FILES.BBS; a temporary file left from the replacement would
    // make three.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()))
        << "no temporary file left";
  }
}

// The line end before the report is written even when the console already stands at the start of a
// line, so here an empty line comes first. In the middle of a line the same line end only finishes
// that line.
TEST(FailureReport, StartsOnALineOfItsOwnAfterACompleteLine) {
  testing::CapturedStream out;
  Console console(false, out.file());
  DirectoryCache directories;
  FileChannels files(directories);
  const CallSite site{"/work/main/src/run/configuration.cc", 78};
  PrintText(console, "Reading NOSUCH.CFG", Ending::kEndLine);
  testing::CapturedStream errors;
  Diagnostics diagnostics(errors.file());
  ReportFailure(Failure(FailureNumber::kFileNotFound, site), console, diagnostics, {}, files,
                false);
  EXPECT_EQ("Reading NOSUCH.CFG\n\nFile not found in module TOLV0424 at address " +
                AddressOf(site) + "\n",
            out.Text());
}

// The line on standard error names what the failure is about, as written and as it
// resolved; a failure that names nothing takes the run's own place, and nothing at all
// leaves the message alone. Control bytes of a name never break the line.
TEST(FailureReport, LineOnStandardErrorSaysWhatAndWhere) {
  const CallSite site{"/work/main/src/run/program_run.cc", 9};
  const struct {
    FailureNumber number;
    // The first text follows a colon and the second stands in parentheses; an empty one is left
    // out with its punctuation. A subject with either text set replaces the place as a whole: with
    // {"", "an empty name"} the line does not fall back to TOLV.CFG.
    FailureSubject subject;
    FailureSubject where;
    const char* line;
  } cases[] = {
      {FailureNumber::kPathNotFound,
       {"C:\\BBS\\UP\\FILES.BBS", "no directory \"UP\" in /BBS"},
       {"UP\\", "area 1"},
       "Path not found: C:\\BBS\\UP\\FILES.BBS (no directory \"UP\" in /BBS)"},
      {FailureNumber::kOutOfStringSpace,
       {},
       {"GAMES\\", "area 2 \"Games\""},
       "Out of string space: GAMES\\ (area 2 \"Games\")"},
      {FailureNumber::kTypeMismatch, {}, {"TOLV.CFG", ""}, "Type mismatch: TOLV.CFG"},
      {FailureNumber::kBadFileName,
       {"", "an empty name"},
       {"TOLV.CFG", ""},
       "Bad file name (an empty name)"},
      {FailureNumber::kBadFileName,
       {"A\x01"
        "B",
        "\"\\x01\" is not allowed"},
       {},
       "Bad file name: A\\x01B (\"\\x01\" is not allowed)"},
      {FailureNumber::kDiskFull, {}, {}, "Disk full"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.line, FailureLine(Failure(c.number, site, c.subject), c.where)) << c.line;

  // A second About changes nothing, so callers further out can add what they know without hiding
  // the more exact name given closer to the fault.
  Failure failure(FailureNumber::kDiskFull, site);
  failure.About({"LIST.TXT", "/BBS/LIST.TXT"});
  failure.About({"OTHER.TXT", "/BBS/OTHER.TXT"});
  EXPECT_EQ("Disk full: LIST.TXT (/BBS/LIST.TXT)", FailureLine(failure, {}))
      << "the first to name it, the deepest, is the one told";
}

}  // namespace
}  // namespace tolv
