// --dry-run as a sysop tries it first: every spelling of the flag, with --quiet, on a
// run that fails halfway, on unknown keywords, while another run holds the lock, under
// BACKUP. Nothing on the disk may change, and what is shown is what the real run then
// does. (Every board is run as a dry run too, in boards_test.cc.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

// Every name under the folder, hidden ones and directories included, with its inode,
// mode, last-write time and bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  auto add = [&](const fs::path& path) {
    struct stat info;
    EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
    std::string shown = std::to_string(info.st_ino) + " " + std::to_string(info.st_mode) + " " +
                        std::to_string(info.st_mtim.tv_sec) + "." +
                        std::to_string(info.st_mtim.tv_nsec);
    if (S_ISREG(info.st_mode)) shown += " " + ReadBytes(path);
    tree[path.lexically_relative(root).string()] = shown;
  };
  add(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) add(entry.path());
  return tree;
}

TolvResult RunWith(const fs::path& directory, std::vector<std::string> arguments) {
  TolvRun run;
  run.directory = directory;
  run.arguments = std::move(arguments);
  run.timeoutSeconds = 30;
  return RunTolv(run);
}

std::string MaskAddress(std::string console) {
  const std::string at = " at address ";
  if (auto found = console.rfind(at); found != std::string::npos)
    console.replace(found + at.size(), 9, "XXXX:XXXX");
  return console;
}

// One area that "/U" adds a file to; the listing holds it.
void OneUpload(const TempDir& work, const std::string& configuration) {
  WriteBytes(work / "TOLV.CFG", configuration);
  WriteBytes(work / "UP/FILES.BBS", "OLD.ZIP An old file\r\n");
  WriteBytes(work / "UP/OLD.ZIP", "old");
  WriteBytes(work / "UP/NEW.ZIP", "new");
}

const std::string kUploadDiff =
    "--- UP/FILES.BBS\n"
    "+++ UP/FILES.BBS (after tolv)\n"
    "@@ -1 +1,2 @@\n"
    " OLD.ZIP An old file\r\n"
    "+NEW.ZIP Uploaded\r\n";

const std::string kUploadLog =
    "TOLV 90.04.24; File area listing utility\n"
    "\n"
    "Reading TOLV.CFG\n"
    "\n"
    "Writing ALL.TXT in ASCII\n"
    "\n"
    "Uploads... \n"
    "\n"
    "Elapsed time:   0.0 sec\n";

// The listing: the three opening lines (46 bytes), then the entries of OLD.ZIP and
// NEW.ZIP, each 32 bytes before its description and 2 for its line end.
const std::string kWouldWrite = "would write ALL.TXT: 133 bytes, 2 files\n";

TEST(DryRun, EverySpellingOfTheFlagWithAndWithoutQuiet) {
  TempDir work;
  OneUpload(work,
            "AVAIL,ALL.TXT\r\nNOFILE,FILES.BBS\r\nUPDATE,Uploaded\r\nAREA,Uploads,UP\\,/U/W\r\n");
  const auto before = Tree(work.path());
  const struct {
    std::vector<std::string> arguments;
    std::string console;
  } cases[] = {
      {{"--dry-run"}, kUploadLog + kUploadDiff + kWouldWrite},
      {{"-n", "TOLV.CFG"}, kUploadLog + kUploadDiff + kWouldWrite},
      {{"-n", "--", "TOLV.CFG"}, kUploadLog + kUploadDiff + kWouldWrite},
      // Quiet: the log goes, what was asked for stays.
      {{"-qn"}, kUploadDiff + kWouldWrite},
      {{"--quiet", "--dry-run"}, kUploadDiff + kWouldWrite},
  };
  for (const auto& c : cases) {
    const TolvResult result = RunWith(work.path(), c.arguments);
    EXPECT_EQ(0, result.status) << c.arguments.front();
    EXPECT_EQ(c.console, result.console) << c.arguments.front();
    EXPECT_EQ("", result.errors) << c.arguments.front();
    EXPECT_EQ(before, Tree(work.path())) << c.arguments.front();
  }
  // The real run: the diff's change, a listing of the size announced.
  EXPECT_EQ(0, RunWith(work.path(), {}).status);
  EXPECT_EQ("OLD.ZIP An old file\r\nNEW.ZIP Uploaded\r\n", ReadBytes(work / "UP/FILES.BBS"));
  EXPECT_EQ(133u, fs::file_size(work / "ALL.TXT"));
  // Nothing left to change: no diff, the listing as the real run left it.
  EXPECT_EQ(kWouldWrite, RunWith(work.path(), {"-qn"}).console);
}

// A failure ends a dry run as it ends the real one: the log, the report, the stderr
// line and the exit status; then the changes made to FILES.BBS before the failure,
// which the real run keeps, and no listing, which it never replaces.
TEST(DryRun, FailureShowsWhatTheRunChangedBeforeIt) {
  TempDir work;
  OneUpload(work,
            "AVAIL,ALL.TXT\r\nNOFILE,FILES.BBS\r\nUPDATE,Uploaded\r\nAREA,Uploads,UP\\,/U/W\r\n"
            "AREA,Games,GAMES\\,/U\r\n");
  fs::create_directory(work / "GAMES");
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
  const auto before = Tree(work.path());
  for (const std::string flags : {"-n", "-qn"}) {
    const TolvResult result = RunWith(work.path(), {flags});
    EXPECT_EQ(1, result.status) << flags;
    EXPECT_EQ(log + kUploadDiff,
              MaskAddress(result.console.substr(0, log.size())) + result.console.substr(log.size()))
        << flags << ": " << result.console;
    EXPECT_EQ("tolv: File not found: GAMES\\FILES.BBS (no file \"FILES.BBS\" in " +
                  fs::canonical(work / "GAMES").string() + ")\n",
              result.errors)
        << flags;
    EXPECT_EQ(before, Tree(work.path())) << flags;
  }
  const TolvResult real = RunWith(work.path(), {});
  EXPECT_EQ(1, real.status);
  EXPECT_EQ("OLD.ZIP An old file\r\nNEW.ZIP Uploaded\r\n", ReadBytes(work / "UP/FILES.BBS"));
  EXPECT_FALSE(fs::exists(work / "ALL.TXT"));
}

TEST(DryRun, UnknownKeywordsEndItAsTheyEndARun) {
  TempDir work;
  OneUpload(work, "AVAIL,ALL.TXT\r\nHEADR,Welcome\r\nAREA,Uploads,UP\\,/U/W\r\n");
  const auto before = Tree(work.path());
  const TolvResult result = RunWith(work.path(), {"-n"});
  EXPECT_EQ(2, result.status);
  EXPECT_NE(std::string::npos, result.console.find("UNKNOWN COMMAND: HEADR")) << result.console;
  EXPECT_EQ(std::string::npos, result.console.find("---")) << result.console;
  EXPECT_EQ(std::string::npos, result.console.find("would write")) << result.console;
  EXPECT_EQ(before, Tree(work.path()));
}

// A dry run changes no FILES.BBS, so it neither waits for the lock of a run that does
// nor holds one up; under BACKUP it makes no FILES.BAK, and it is refused what the
// real run would be refused.
TEST(DryRun, TakesNoLockAndKeepsNoBackup) {
  TempDir work;
  OneUpload(work,
            "BACKUP\r\nAVAIL,ALL.TXT\r\nNOFILE,FILES.BBS\r\nUPDATE,Uploaded\r\n"
            "AREA,Uploads,UP\\,/U/W\r\n");
  const int directory = ::open((work / "UP").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, directory);
  ASSERT_EQ(0, ::flock(directory, LOCK_EX));
  const auto before = Tree(work.path());
  TolvRun run;
  run.directory = work.path();
  run.arguments = {"-qn"};
  StartedTolv started(run);
  const TolvResult result = started.Wait(10);
  ::close(directory);
  EXPECT_FALSE(started.timedOut()) << "the dry run waited for the lock";
  EXPECT_EQ(kUploadDiff + kWouldWrite, result.console);
  EXPECT_EQ(before, Tree(work.path())) << "no FILES.BAK";

  // A FILES.BAK that is a directory refuses the backup, and so the change: in the real
  // run and in the dry one alike. (The real run's listing came and went beside the
  // configuration.)
  fs::create_directory(work / "UP/FILES.BAK");
  const std::string refused = "tolv: Bad file mode: UP\\FILES.BAK (" +
                              fs::canonical(work / "UP").string() + "/FILES.BAK)\n";
  const auto withDirectory = Tree(work / "UP");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-qn"}, std::vector<std::string>{"-q"}}) {
    const TolvResult failed = RunWith(work.path(), arguments);
    EXPECT_EQ(1, failed.status) << arguments.front();
    EXPECT_EQ(refused, failed.errors) << arguments.front();
    EXPECT_EQ(withDirectory, Tree(work / "UP")) << arguments.front();
  }
}

}  // namespace
}  // namespace tolv::testing
