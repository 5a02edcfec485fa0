// BACKUP through the real executable: FILES.BAK is FILES.BBS as it was, with its
// permission bits, made before the first change and only then; never added by "/U";
// never written through a link, a listing or the configuration; and a run killed at
// any moment leaves FILES.BBS and FILES.BAK each wholly some version. (The bytes of a
// whole run are the board backup_update_and_rewrite.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

TolvResult RunIn(const fs::path& directory) {
  TolvRun run;
  run.directory = directory;
  run.timeoutSeconds = 60;
  return RunTolv(run);
}

struct stat StatOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(0, ::stat(path.c_str(), &info)) << path;
  return info;
}

const std::string kConfiguration =
    "BACKUP\r\nNOFILE,FILES.BBS\r\nUPDATE,New upload\r\nAREA,Uploads,UP\\,/U\r\n"
    "AREA,Sorted,SORT\\,/S/W\r\n";

void SetUpAreas(const TempDir& work, const std::string& configuration) {
  WriteBytes(work / "TOLV.CFG", configuration);
  WriteBytes(work / "UP/FILES.BBS", "A.ZIP one\r\n");
  WriteBytes(work / "UP/A.ZIP", "a");
  WriteBytes(work / "UP/B.ZIP", "b");
  WriteBytes(work / "UP/FILES.BAK", "a backup the sysop made\r\n");
  WriteBytes(work / "SORT/FILES.BBS", "Z.ZIP last\r\nM.ZIP middle\r\n");
  ::chmod((work / "UP/FILES.BBS").c_str(), 0640);
  ::chmod((work / "SORT/FILES.BBS").c_str(), 0604);
}

TEST(Backup, KeepsTheOldFileWithItsPermissionBits) {
  TempDir work;
  SetUpAreas(work, kConfiguration);
  const ino_t sortedBefore = StatOf(work / "SORT/FILES.BBS").st_ino;
  const TolvResult result = RunIn(work.path());
  ASSERT_EQ(0, result.status) << result.console << result.errors;

  // "/U": a copy, with FILES.BAK not among the files added.
  EXPECT_EQ("A.ZIP one\r\nB.ZIP New upload\r\n", ReadBytes(work / "UP/FILES.BBS"));
  EXPECT_EQ("A.ZIP one\r\n", ReadBytes(work / "UP/FILES.BAK"));
  EXPECT_EQ(0640u, StatOf(work / "UP/FILES.BAK").st_mode & 07777);
  // "/W": the old file itself, now under the backup's name.
  EXPECT_EQ("M.ZIP middle\r\nZ.ZIP last\r\n", ReadBytes(work / "SORT/FILES.BBS"));
  EXPECT_EQ("Z.ZIP last\r\nM.ZIP middle\r\n", ReadBytes(work / "SORT/FILES.BAK"));
  EXPECT_EQ(sortedBefore, StatOf(work / "SORT/FILES.BAK").st_ino);
  EXPECT_EQ(0604u, StatOf(work / "SORT/FILES.BAK").st_mode & 07777);
  EXPECT_TRUE(Leftovers(work / "UP").empty() && Leftovers(work / "SORT").empty());

  // Nothing to change the second time: nothing kept, nothing touched.
  const struct stat upBackup = StatOf(work / "UP/FILES.BAK");
  const struct stat sortBackup = StatOf(work / "SORT/FILES.BAK");
  ASSERT_EQ(0, RunIn(work.path()).status);
  EXPECT_EQ(upBackup.st_ino, StatOf(work / "UP/FILES.BAK").st_ino);
  EXPECT_EQ(upBackup.st_mtim.tv_nsec, StatOf(work / "UP/FILES.BAK").st_mtim.tv_nsec);
  EXPECT_EQ(sortBackup.st_ino, StatOf(work / "SORT/FILES.BAK").st_ino);
  EXPECT_EQ("A.ZIP one\r\nB.ZIP New upload\r\n", ReadBytes(work / "UP/FILES.BBS"));
}

// Without BACKUP a FILES.BAK is a file of the area like any other, as it always was.
TEST(Backup, WithoutTheKeywordFilesBakIsAFileOfTheArea) {
  TempDir work;
  SetUpAreas(work, kConfiguration.substr(std::string("BACKUP\r\n").size()));
  ASSERT_EQ(0, RunIn(work.path()).status);
  EXPECT_EQ("A.ZIP one\r\nB.ZIP New upload\r\nFILES.BAK New upload\r\n",
            ReadBytes(work / "UP/FILES.BBS"));
  EXPECT_EQ("a backup the sysop made\r\n", ReadBytes(work / "UP/FILES.BAK"));
  EXPECT_FALSE(fs::exists(work / "SORT/FILES.BAK"));
}

// A link of the next area to the FILES.BAK that this area's rewrite makes leads to a
// file when the next area is read, though its directory was read while this area was
// listed, before the backup was made.
TEST(Backup, ALinkToTheBackupFindsItInTheNextArea) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "BACKUP\r\nNODATE\r\nAVAIL,ALL.TXT\r\nAREA,Sorted,SORT\\,/S/W\r\n"
             "AREA,Linked,LINKS\\,\r\n");
  // Lines enough for a worker to come to the next directory while they are written.
  std::string sorted = "Z.ZIP Last\r\n";
  for (int i = 1000; i < 3000; ++i) {
    sorted += "F" + std::to_string(i) + ".ZIP entry\r\n";
    WriteBytes(work / ("SORT/F" + std::to_string(i) + ".ZIP"), "");
  }
  WriteBytes(work / "SORT/FILES.BBS", sorted);
  WriteBytes(work / "SORT/Z.ZIP", "z");
  WriteBytes(work / "LINKS/FILES.BBS", "SORTED.BAK As it was\r\n");
  fs::create_symlink("../SORT/FILES.BAK", work / "LINKS/SORTED.BAK");
  ASSERT_EQ(0, RunIn(work.path()).status);
  EXPECT_EQ(sorted, ReadBytes(work / "SORT/FILES.BAK"));
  // The link shows the bytes of the old FILES.BBS.
  const std::string listing = ReadBytes(work / "ALL.TXT");
  EXPECT_TRUE(
      listing.ends_with("Z.ZIP               1 Last\r\n"
                        "SORTED.BAK      " +
                        std::to_string(sorted.size()) + " As it was\r\n"))
      << listing.substr(listing.size() - 200);
}

// The backup replaces the name FILES.BAK itself: a symbolic link planted there is
// replaced, and what it points to is never written. FILES.BAK cannot be a listing or
// the configuration file.
TEST(Backup, NeverWritesThroughALinkOrOverAListing) {
  TempDir work;
  SetUpAreas(work, kConfiguration);
  WriteBytes(work / "ELSEWHERE.TXT", "not the board's\r\n");
  fs::remove(work / "UP/FILES.BAK");
  fs::create_symlink(work / "ELSEWHERE.TXT", work / "UP/FILES.BAK");
  fs::create_symlink(work / "ELSEWHERE.TXT", work / "SORT/FILES.BAK");
  ASSERT_EQ(0, RunIn(work.path()).status);
  EXPECT_EQ("not the board's\r\n", ReadBytes(work / "ELSEWHERE.TXT"));
  for (const char* backup : {"UP/FILES.BAK", "SORT/FILES.BAK"})
    EXPECT_FALSE(fs::is_symlink(work / backup)) << backup;
  EXPECT_EQ("A.ZIP one\r\n", ReadBytes(work / "UP/FILES.BAK"));
  EXPECT_EQ("Z.ZIP last\r\nM.ZIP middle\r\n", ReadBytes(work / "SORT/FILES.BAK"));

  const std::string canonical = fs::canonical(work.path()).string();
  const struct {
    std::string configuration;
    std::string error;
  } refused[] = {
      {"AVAIL,up\\files.bak\r\n" + kConfiguration,
       "tolv: File already open: up\\files.bak (" + canonical +
           "/UP/FILES.BAK: AVAIL names the FILES.BAK of area 1)\n"},
      {"NEWFILES,3,SORT/FILES.BAK\r\n" + kConfiguration,
       "tolv: File already open: SORT/FILES.BAK (" + canonical +
           "/SORT/FILES.BAK: NEWFILES names the FILES.BAK of area 2)\n"},
  };
  for (const auto& c : refused) {
    WriteBytes(work / "TOLV.CFG", c.configuration);
    const std::string up = ReadBytes(work / "UP/FILES.BBS");
    const TolvResult result = RunIn(work.path());
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(c.error, result.errors);
    EXPECT_EQ(up, ReadBytes(work / "UP/FILES.BBS"));
  }
  // The configuration kept in the area as FILES.BAK would be lost to the backup.
  WriteBytes(work / "UP/FILES.BAK", kConfiguration);
  TolvRun run;
  run.directory = work.path();
  run.arguments = {"UP/FILES.BAK"};
  const TolvResult result = RunTolv(run);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("tolv: File already open: UP/FILES.BAK (" + canonical +
                "/UP/FILES.BAK: BACKUP keeps the FILES.BBS of area 1 in it)\n",
            result.errors);
  EXPECT_EQ(kConfiguration, ReadBytes(work / "UP/FILES.BAK"));
}

// A FILES.BBS that is a link to a file on another file system: the rewrite replaces
// that file, and FILES.BAK, which no hard link can reach from the area, is a copy.
TEST(Backup, AcrossFileSystemsACopy) {
  TempDir work;
  SetUpAreas(work, kConfiguration);
  const fs::path shared = "/dev/shm/tolv-backup-test-" + std::to_string(::getpid());
  fs::create_directories(shared);
  if (StatOf(shared).st_dev == StatOf(work.path()).st_dev) {
    fs::remove_all(shared);
    GTEST_SKIP() << "/dev/shm is on the file system of the temporary folder";
  }
  WriteBytes(shared / "FILES.BBS", "Z.ZIP last\r\nM.ZIP middle\r\n");
  ::chmod((shared / "FILES.BBS").c_str(), 0604);
  fs::remove(work / "SORT/FILES.BBS");
  fs::create_symlink(shared / "FILES.BBS", work / "SORT/FILES.BBS");
  const TolvResult result = RunIn(work.path());
  EXPECT_EQ(0, result.status) << result.errors;
  EXPECT_EQ("M.ZIP middle\r\nZ.ZIP last\r\n", ReadBytes(shared / "FILES.BBS"));
  EXPECT_TRUE(fs::is_symlink(work / "SORT/FILES.BBS"));
  EXPECT_EQ("Z.ZIP last\r\nM.ZIP middle\r\n", ReadBytes(work / "SORT/FILES.BAK"));
  EXPECT_EQ(0604u, StatOf(work / "SORT/FILES.BAK").st_mode & 07777);
  EXPECT_FALSE(fs::exists(shared / "FILES.BAK"));
  fs::remove_all(shared);
}

// Killed at any moment, a run with BACKUP leaves FILES.BBS wholly as it was, as "/U"
// left it or as the rewrite made it, and FILES.BAK wholly the old backup or the
// FILES.BBS of before the run; and FILES.BBS never changes before FILES.BAK holds it.
TEST(Backup, KilledRunLeavesEachFileWhole) {
  TempDir work;
  std::string old;
  for (int i = 99999; i >= 0; --i) old += "F" + std::to_string(i) + ".ZIP Description of it\r\n";
  const std::string oldBackup = "a backup of last week\r\n";
  WriteBytes(work / "TOLV.CFG",
             "BACKUP\r\nNOFILE,FILES.BBS\r\nUPDATE,New upload\r\nAREA,Uploads,UP\\,/U/S/W\r\n");
  WriteBytes(work / "UP/NEW1.ZIP", "1");
  WriteBytes(work / "UP/NEW2.ZIP", "2");
  const std::string appended = old + "NEW1.ZIP New upload\r\nNEW2.ZIP New upload\r\n";
  auto reset = [&] {
    WriteBytes(work / "UP/FILES.BBS", old);
    WriteBytes(work / "UP/FILES.BAK", oldBackup);
  };

  reset();
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunIn(work.path()).status);
  auto duration = std::chrono::steady_clock::now() - started;
  const std::string sorted = ReadBytes(work / "UP/FILES.BBS");
  ASSERT_EQ(old, ReadBytes(work / "UP/FILES.BAK"));
  ASSERT_NE(appended, sorted);

  std::mt19937 random(20261223);
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
  int changed = 0;
  for (int round = 0; round < 40; ++round) {
    reset();
    RunKilledAfter(work.path(), std::chrono::microseconds(moment(random)));
    const std::string files = ReadBytes(work / "UP/FILES.BBS");
    const std::string backup = ReadBytes(work / "UP/FILES.BAK");
    ASSERT_TRUE(files == old || files == appended || files == sorted)
        << "round " << round << ": FILES.BBS of " << files.size() << " bytes";
    ASSERT_TRUE(backup == oldBackup || backup == old)
        << "round " << round << ": FILES.BAK of " << backup.size() << " bytes";
    if (files != old) {
      ++changed;
      ASSERT_EQ(old, backup) << "round " << round << ": FILES.BBS changed before FILES.BAK held it";
    }
    if (!Leftovers(work / "UP").empty()) {
      ASSERT_EQ(0, RunIn(work.path()).status);
      EXPECT_TRUE(Leftovers(work / "UP").empty()) << "round " << round;
      EXPECT_EQ(sorted, ReadBytes(work / "UP/FILES.BBS"));
    }
  }
  if (changed == 0) GTEST_LOG_(INFO) << "no kill landed after the first change this time";
}

}  // namespace
}  // namespace tolv::testing
