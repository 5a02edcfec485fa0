// An upload named so that it wants the DOS name of a file already listed, as an alias
// or as its own 8.3 name, must not take over that file's FILES.BBS entry: the file
// that was there first keeps its name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

// The four alias digits: FNV-1a of the whole real name, in base 36, modulo 36^4.
std::string AliasDigits(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char byte : name) hash = (hash ^ byte) * 16777619u;
  std::uint32_t value = hash % (36u * 36u * 36u * 36u);
  std::string digits(4, '0');
  for (int i = 3; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
    value /= 36;
  }
  return digits;
}

// What an attacker does: tries names until one gets the same alias as the target. "LIG "
// and a number, with the extension: the blank keeps it from being an 8.3 name, and
// "LIG" sorts before "Lighthouse", so by byte order it would win the alias.
std::string CollidingName(std::string_view target) {
  const std::string wanted = AliasDigits(target);
  for (unsigned long n = 0;; ++n) {
    std::string name = "LIG " + std::to_string(n) + ".gif";
    if (AliasDigits(name) == wanted) return name;
  }
}

TEST(AliasTakeover, TheFileThereFirstKeepsItsAlias) {
  const std::string logo = "Lighthouse logo.gif";
  ASSERT_EQ("WSPK", AliasDigits(logo));
  const std::string forged = CollidingName(logo);
  ASSERT_LT(forged, logo);
  for (const std::string& upload :
       {forged, std::string("LIG~WSPK.GIF"), std::string("lig~wspk.gif")}) {
    TempDir work;
    WriteBytes(work / "TOLV.CFG",
               "AVAIL,LIST.TXT\r\nNODATE\r\nMISSING,gone\r\nAREA,Uploads,UP\\,/M\r\n");
    WriteBytes(work / "UP/FILES.BBS", "LIG~WSPK.GIF The lighthouse logo\r\n");
    WriteBytes(work / ("UP/" + logo), std::string(1234, 'L'));
    // Later than the coarse clock that stamps the birth of a file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteBytes(work / ("UP/" + upload), std::string(66, 'x'));

    TolvRun run;
    run.directory = work.path();
    run.timeoutSeconds = 10;
    TolvResult result = RunTolv(run);
    EXPECT_EQ(0, result.status) << upload << "\n" << result.console;
    EXPECT_EQ(
        "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n"
        "LIG~WSPK.GIF     1234 The lighthouse logo\r\n",
        ReadBytes(work / "LIST.TXT"))
        << upload;
    EXPECT_EQ("LIG~WSPK.GIF The lighthouse logo\r\n", ReadBytes(work / "UP/FILES.BBS"));
  }
}

// An upload whose real name is an earlier file's DOS name byte for byte (GAME.ZIP beside
// game.zip), or spells its alias in another case, gets an alias of its own. The entry of
// the earlier file still lists that file, whatever "/U" wrote it as, and "/U" names the
// upload by its alias, also under LONGNAMES: by its real name the entry would find the
// earlier file, never list the upload, and be added again at every run.
TEST(AliasTakeover, AnUploadThatSpellsAnEarlierFilesNameGetsAnEntryOfItsOwn) {
  const struct {
    const char* earlier;
    const char* entry;  // of the earlier file, as FILES.BBS has it
    const char* upload;
    std::string uploadEntry;
    bool longNames;
    const char* listed;  // the earlier file's lines in the listing
  } cases[] = {
      {"game.zip", "GAME.ZIP", "GAME.ZIP", "GAM~" + AliasDigits("GAME.ZIP") + ".ZIP", false,
       "GAME.ZIP         1234 The earlier file\r\n"},
      {"game.zip", "GAME.ZIP", "GAME.ZIP", "GAM~" + AliasDigits("GAME.ZIP") + ".ZIP", true,
       "GAME.ZIP         1234 The earlier file\r\n"},
      {"readme.txt", "readme.txt", "README.TXT", "REA~" + AliasDigits("README.TXT") + ".TXT", true,
       "readme.txt       1234 The earlier file\r\n"},
      {"Lighthouse logo.gif", "\"Lighthouse logo.gif\"", "lig~wspk.gif",
       "LIG~" + AliasDigits("lig~wspk.gif") + ".GIF", true,
       "Lighthouse logo.gif\r\n                 1234 The earlier file\r\n"},
  };
  for (const auto& c : cases) {
    const std::string what =
        std::string(c.upload) + " beside " + c.earlier + (c.longNames ? " under LONGNAMES" : "");
    TempDir work;
    WriteBytes(work / "TOLV.CFG",
               std::string("AVAIL,LIST.TXT\r\nNODATE\r\nUPDATE,New\r\n") + "NOFILE,FILES.BBS\r\n" +
                   (c.longNames ? "LONGNAMES\r\n" : "") + "AREA,Uploads,UP\\,/U/M\r\n");
    const std::string earlierEntry = std::string(c.entry) + " The earlier file\r\n";
    WriteBytes(work / "UP/FILES.BBS", earlierEntry);
    WriteBytes(work / ("UP/" + std::string(c.earlier)), std::string(1234, 'e'));
    // Later than the coarse clock that stamps the birth of a file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteBytes(work / ("UP/" + std::string(c.upload)), std::string(66, 'u'));

    for (int runs = 1; runs <= 2; ++runs) {
      TolvRun run;
      run.directory = work.path();
      run.timeoutSeconds = 10;
      TolvResult result = RunTolv(run);
      EXPECT_EQ(0, result.status) << what << "\n" << result.console;
      EXPECT_EQ(earlierEntry + c.uploadEntry + " New\r\n", ReadBytes(work / "UP/FILES.BBS"))
          << what << ", run " << runs;
      EXPECT_EQ("\r\nTOLV 90.04.24; File area listing utility\r\n\r\n" + std::string(c.listed) +
                    c.uploadEntry + "       66 New\r\n",
                ReadBytes(work / "LIST.TXT"))
          << what << ", run " << runs;
    }
  }
}

}  // namespace
}  // namespace tolv::testing
