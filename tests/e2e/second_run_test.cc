// No change, no write: a board run a second time, with nothing new on it, is left as
// the first run left it. Every FILES.BBS keeps its inode and modification time (no
// temporary file comes and goes in its directory), and so does every listing whose
// bytes come out the same.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

// Inode and modification time of each name, the directories included.
std::map<std::string, std::string> Stamps(const fs::path& root) {
  std::map<std::string, std::string> stamps;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info;
    EXPECT_EQ(0, ::lstat(entry.path().c_str(), &info));
    stamps[entry.path().lexically_relative(root).string()] =
        std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
        std::to_string(info.st_mtim.tv_nsec);
  }
  return stamps;
}

TEST(SecondRun, ChangesNothing) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "BACKUP\r\nAVAIL,LISTS\\ALL.TXT\r\nAVAILANSI,LISTS\\ALL.ANS\r\n"
             "NEWFILES,30,LISTS\\NEW.TXT\r\nEXTDESC,+\r\nNOFILE,FILES.BBS\r\nUPDATE,New upload\r\n"
             "AREA,Uploads,UP\\,/U/S/K/W\r\nAREA,Unix,UNIX\\,/U/S/W\r\n"
             "AREA,Old board,OLD\\,/U/M/W\r\nAREA,Uploads again,UP\\,/U/S/K/W\r\n");
  WriteBytes(work / "UP/FILES.BBS",
             "ZED.ZIP Last\r\n+ and its second line\r\nGONE.ZIP Deleted\r\nABC.ZIP First\r\n");
  WriteBytes(work / "UP/ABC.ZIP", "abc");
  WriteBytes(work / "UP/ZED.ZIP", "zed");
  WriteBytes(work / "UP/NEW.ZIP", "new");
  WriteBytes(work / "UNIX/FILES.BBS", "two.txt Second\none.txt First");
  WriteBytes(work / "UNIX/one.txt", "1");
  WriteBytes(work / "UNIX/two.txt", "2");
  WriteBytes(work / "UNIX/three.txt", "3");
  // A DOS file ending in Ctrl-Z, which the first rewrite leaves out.
  WriteBytes(work / "OLD/FILES.BBS", "GAME.ZIP A game\r\nLOST.ZIP Not here\r\n\x1a");
  WriteBytes(work / "OLD/GAME.ZIP", "game");
  fs::create_directory(work / "LISTS");

  TolvRun run;
  run.directory = work.path();
  run.timeoutSeconds = 30;
  const TolvResult first = RunTolv(run);
  ASSERT_EQ(0, first.status) << first.console << first.errors;
  EXPECT_EQ("ABC.ZIP First\r\nNEW.ZIP New upload\r\nZED.ZIP Last\r\n+ and its second line\r\n",
            ReadBytes(work / "UP/FILES.BBS"));
  EXPECT_EQ("THREE.TXT New upload\none.txt First\ntwo.txt Second\n",
            ReadBytes(work / "UNIX/FILES.BBS"));
  EXPECT_EQ("GAME.ZIP A game\r\nLOST.ZIP Not here\r\n", ReadBytes(work / "OLD/FILES.BBS"));

  const auto before = Stamps(work.path());
  const std::map<std::string, std::string> listings = {
      {"ALL.TXT", ReadBytes(work / "LISTS/ALL.TXT")},
      {"ALL.ANS", ReadBytes(work / "LISTS/ALL.ANS")},
      {"NEW.TXT", ReadBytes(work / "LISTS/NEW.TXT")}};
  const TolvResult second = RunTolv(run);
  ASSERT_EQ(0, second.status) << second.console << second.errors;
  EXPECT_EQ(first.console, second.console);
  auto after = Stamps(work.path());
  // Only the listings' folder saw their temporary files come and go.
  EXPECT_NE(before.at("LISTS"), after.at("LISTS"));
  after["LISTS"] = before.at("LISTS");
  EXPECT_EQ(before, after);
  for (const auto& [name, bytes] : listings)
    EXPECT_EQ(bytes, ReadBytes(work.path() / "LISTS" / name));
}

}  // namespace
}  // namespace tolv::testing
