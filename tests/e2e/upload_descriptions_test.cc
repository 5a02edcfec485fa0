// "/U" with "/D": each upload's own FILE_ID.DIZ (or DESC.SDI) becomes its description,
// read from archives made here by the tests' archive writer. A file that is no archive
// or holds no description gets the UPDATE text quietly; a bad archive gets it too, with
// one line on standard error; nothing an upload holds changes another entry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Row spells this same day as "1-Dec-26", so the two have to change together.
constexpr const char* kModified = "2026-12-01 08:00:00";
// A listing opens with this text, blank lines and CR LF ends included; the console shows the same
// title with line feeds alone.
const std::string kBanner = "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n";

// A listing line under NOSIZE: the name in its 12 columns, a blank, the date in 9, a
// blank, the description.
std::string Row(const std::string& name, const std::string& description) {
  // "ONE.ZIP" has 7 characters and gets 5 blanks. The size test keeps the unsigned subtraction
  // from wrapping on a name longer than 12, which is left unpadded. Of the two blanks before the
  // 1, the first separates the columns and the second pads the 8 characters of the date to 9.
  return name + std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') + "  1-Dec-26 " +
         description + "\r\n";
}

// The time is set after the bytes are written, since writing would stamp the file with the current
// time and break the dates Row expects.
void Upload(const TempDir& work, const std::string& name, const std::string& bytes) {
  WriteBytes(work / ("UP/" + name), bytes);
  SetModified(work / ("UP/" + name), kModified);
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

// One upload of each kind the issue names, in one area.
void MakeUploads(const TempDir& work) {
  // The bytes above 0x7F are expected unchanged in both FILES.BBS and the listing, so a conversion
  // of the character set on the way would fail the test.
  const std::string box = "\xC9\xCD\xCD\xCD\xBB\r\n\xBA GAME \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n";
  const std::string diz = "Damaged\r\n";
  // Stored, not deflated, so that the text stands in the archive as it is and find() can locate
  // it. Offset 3 is the second "a" of "Damaged", which the XOR turns into "A"; the length stays
  // the same.
  std::string damaged = MakeArchive(ArchiveFormat::kZipStored, {{"FILE_ID.DIZ", diz}});
  damaged[damaged.find(diz) + 3] ^= 0x20;  // the stored text no longer fits its CRC
  // Stored as well, so that the place to cut can be found by its text below.
  const std::string whole =
      MakeArchive(ArchiveFormat::kZipStored, {{"FILE_ID.DIZ", "Truncated\r\n"}});

  // The description lies between two other members, so a reader that takes the first member, or
  // gives up after it, fails here.
  Upload(work, "ONE.ZIP",
         MakeArchive(ArchiveFormat::kZipDeflate,
                     {{"README.TXT", "Read me first.\r\n"},
                      {"FILE_ID.DIZ", "SUPER GAME v1.0 - shoot the aliens\r\n"},
                      {"GAME.EXE", std::string(5000, 'x')}}));
  // Twelve lines, all of which are expected back: the text is not cut at some smaller number of
  // lines.
  Upload(work, "TWELVE.LZH", MakeArchive(ArchiveFormat::kLhaStored, {{"FILE_ID.DIZ", Lines(12)}}));
  // This description has bare line feeds, yet its lines are expected with CR LF in FILES.BBS,
  // which takes its own line ends and not those of the archive.
  Upload(work, "SEVEN.7Z",
         MakeArchive(ArchiveFormat::kSevenZip,
                     {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", "7-Zip upload\nsecond line\n"}}));
  Upload(work, "BOX.ZIP", MakeArchive(ArchiveFormat::kZipStored, {{"FILE_ID.DIZ", box}}));
  // Control characters become blanks, the tab stays, blanks at the end of a line go, and the text
  // stops at Ctrl-Z. The literal is split after \x07 because the "b" of "bell" is a hex digit and
  // would be taken into the escape. The s suffix keeps the bytes after \0, which a plain C string
  // would lose.
  Upload(work, "CTRL.ZIP",
         MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ",
                                                   "Cool\x01game\x1b[5m!\tok  \r\n\x07"
                                                   "bell line\r\n\x1a\0garbage after"s}}));
  // An archive with an empty description counts as one without any: the UPDATE text is used and
  // nothing is told.
  Upload(work, "EMPTY.ZIP", MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", ""}}));
  // Only blank lines precede the Ctrl-Z, so no text is left, and the entry falls back to the
  // UPDATE text as quietly as the empty one.
  Upload(work, "BLANK.ZIP",
         MakeArchive(ArchiveFormat::kZipDeflate,
                     {{"FILE_ID.DIZ", "\r\n \t \r\n\x1a after Ctrl-Z\r\n"}}));
  // The other accepted member name, in a compressed tar.
  Upload(work, "SDI.TGZ",
         MakeArchive(ArchiveFormat::kTarGzip, {{"DESC.SDI", "From DESC.SDI\r\n"}}));
  // The description sits in a folder inside the archive and is not taken; this too is no error.
  Upload(work, "NESTED.ZIP",
         MakeArchive(ArchiveFormat::kZipDeflate, {{"GAME/FILE_ID.DIZ", "Nested\r\n"}}));
  Upload(work, "DAMAGED.ZIP", damaged);
  // The archive ends right after "Trunc", in the middle of the stored text, so even the part that
  // could be read must not become a description.
  Upload(work, "TRUNC.ZIP", whole.substr(0, whole.find("Truncated") + 5));
  // 100u << 20 is 100 Mi, far beyond the 64 KiB limit named in the expected message.
  Upload(work, "HUGE.ZIP",
         MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", "BOMB", 100u << 20}}));
  Upload(work, "GAME.ZIP", "This is not an archive at all.\r\n");
  // The name is readable but the content is not, which is told, unlike a missing description.
  Upload(work, "SECRET.ZIP",
         MakeArchive(ArchiveFormat::kZipEncrypted, {{"FILE_ID.DIZ", "Secret\r\n"}}));
  // The target is relative to the link's own folder, so it leads to UP/ONE.ZIP, a good archive;
  // getting the UPDATE text shows that the link was not read through. The link itself is not
  // stamped, yet its row expects 1-Dec-26, the date of the file it points to.
  fs::create_symlink("ONE.ZIP", work / "UP/LINK.ZIP");
}

// The lines come in the order of the names, not in the order MakeUploads creates the files. BLANK,
// EMPTY, GAME and NESTED are absent because having no description is not a failure.
const std::string kTold =
    "tolv: UP\\DAMAGED.ZIP: no FILE_ID.DIZ read: damaged archive\n"
    "tolv: UP\\HUGE.ZIP: no FILE_ID.DIZ read: description larger than 64 KiB\n"
    "tolv: UP\\LINK.ZIP: no FILE_ID.DIZ read: not a regular file (links are not followed)\n"
    "tolv: UP\\SECRET.ZIP: no FILE_ID.DIZ read: encrypted\n"
    "tolv: UP\\TRUNC.ZIP: no FILE_ID.DIZ read: truncated archive\n";

// The same uploads are run with and without EXTDESC. With it, each further line of a description
// becomes a line of its own behind "| "; without it, the lines are joined with single blanks.
// "Cool game [5m!\tok" and " bell line" thus give "|  bell line" in one case and "ok bell line" in
// the other.
TEST(UploadDescriptions, EachUploadIsDescribedByItsOwnArchive) {
  const std::string none = "No description yet";
  const struct {
    const char* what;
    // A whole configuration line with its line end, or nothing, since it is pasted into TOLV.CFG
    // as it stands.
    const char* extDesc;
    // Expected after the first run and, unchanged, after the second.
    std::string filesBbs;
    std::string listing;
  } cases[] = {
      {"with EXTDESC", "EXTDESC,|\r\n",
       "BLANK.ZIP No description yet\r\n"
       "BOX.ZIP \xC9\xCD\xCD\xCD\xBB\r\n"
       "| \xBA GAME \xBA\r\n"
       "| \xC8\xCD\xCD\xCD\xBC\r\n"
       "CTRL.ZIP Cool game [5m!\tok\r\n"
       "|  bell line\r\n"
       "DAMAGED.ZIP No description yet\r\n"
       "EMPTY.ZIP No description yet\r\n"
       "GAME.ZIP No description yet\r\n"
       "HUGE.ZIP No description yet\r\n"
       "LINK.ZIP No description yet\r\n"
       "NESTED.ZIP No description yet\r\n"
       "ONE.ZIP SUPER GAME v1.0 - shoot the aliens\r\n"
       "SDI.TGZ From DESC.SDI\r\n"
       "SECRET.ZIP No description yet\r\n"
       "SEVEN.7Z 7-Zip upload\r\n"
       "| second line\r\n"
       "TRUNC.ZIP No description yet\r\n"
       "TWELVE.LZH Line 1\r\n"
       "| Line 2\r\n| Line 3\r\n| Line 4\r\n| Line 5\r\n| Line 6\r\n| Line 7\r\n"
       "| Line 8\r\n| Line 9\r\n| Line 10\r\n| Line 11\r\n| Line 12\r\n",
       kBanner + Row("BLANK.ZIP", none) + Row("BOX.ZIP", "\xC9\xCD\xCD\xCD\xBB") +
           "| \xBA GAME \xBA\r\n| \xC8\xCD\xCD\xCD\xBC\r\n" +
           Row("CTRL.ZIP", "Cool game [5m!\tok") + "|  bell line\r\n" + Row("DAMAGED.ZIP", none) +
           Row("EMPTY.ZIP", none) + Row("GAME.ZIP", none) + Row("HUGE.ZIP", none) +
           Row("LINK.ZIP", none) + Row("NESTED.ZIP", none) +
           Row("ONE.ZIP", "SUPER GAME v1.0 - shoot the aliens") + Row("SDI.TGZ", "From DESC.SDI") +
           Row("SECRET.ZIP", none) + Row("SEVEN.7Z", "7-Zip upload") + "| second line\r\n" +
           Row("TRUNC.ZIP", none) + Row("TWELVE.LZH", "Line 1") +
           "| Line 2\r\n| Line 3\r\n| Line 4\r\n| Line 5\r\n| Line 6\r\n| Line 7\r\n"
           "| Line 8\r\n| Line 9\r\n| Line 10\r\n| Line 11\r\n| Line 12\r\n"},
      {"without EXTDESC", "",
       "BLANK.ZIP No description yet\r\n"
       "BOX.ZIP \xC9\xCD\xCD\xCD\xBB \xBA GAME \xBA \xC8\xCD\xCD\xCD\xBC\r\n"
       "CTRL.ZIP Cool game [5m!\tok bell line\r\n"
       "DAMAGED.ZIP No description yet\r\n"
       "EMPTY.ZIP No description yet\r\n"
       "GAME.ZIP No description yet\r\n"
       "HUGE.ZIP No description yet\r\n"
       "LINK.ZIP No description yet\r\n"
       "NESTED.ZIP No description yet\r\n"
       "ONE.ZIP SUPER GAME v1.0 - shoot the aliens\r\n"
       "SDI.TGZ From DESC.SDI\r\n"
       "SECRET.ZIP No description yet\r\n"
       "SEVEN.7Z 7-Zip upload second line\r\n"
       "TRUNC.ZIP No description yet\r\n"
       "TWELVE.LZH Line 1 Line 2 Line 3 Line 4 Line 5 Line 6 Line 7 Line 8 Line 9 Line 10 "
       "Line 11 Line 12\r\n",
       kBanner + Row("BLANK.ZIP", none) +
           Row("BOX.ZIP", "\xC9\xCD\xCD\xCD\xBB \xBA GAME \xBA \xC8\xCD\xCD\xCD\xBC") +
           Row("CTRL.ZIP", "Cool game [5m!\tok bell line") + Row("DAMAGED.ZIP", none) +
           Row("EMPTY.ZIP", none) + Row("GAME.ZIP", none) + Row("HUGE.ZIP", none) +
           Row("LINK.ZIP", none) + Row("NESTED.ZIP", none) +
           Row("ONE.ZIP", "SUPER GAME v1.0 - shoot the aliens") + Row("SDI.TGZ", "From DESC.SDI") +
           Row("SECRET.ZIP", none) + Row("SEVEN.7Z", "7-Zip upload second line") +
           Row("TRUNC.ZIP", none) +
           Row("TWELVE.LZH",
               "Line 1 Line 2 Line 3 Line 4 Line 5 Line 6 Line 7 Line 8 Line 9 Line 10 Line 11 "
               "Line 12")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case; otherwise the second case would find the entries written by
    // the first and read no archive.
    TempDir work;
    WriteBytes(work / "TOLV.CFG", std::string("AVAIL,LIST.TXT\r\nNOSIZE\r\n") + c.extDesc +
                                      "UPDATE,No description yet\r\nNOFILE,FILES.BBS\r\n"
                                      "AREA,Uploads,UP\\,/U/D\r\n");
    // With no entries at all, every file in UP counts as new. An empty file also shows no line end
    // to copy, and the entries are expected with CR LF.
    WriteBytes(work / "UP/FILES.BBS", "");
    MakeUploads(work);
    // The second run finds every file listed: nothing is read or told again.
    for (int runs = 1; runs <= 2; ++runs) {
      SCOPED_TRACE("run " + std::to_string(runs));
      TolvRun run;
      run.directory = work.path();
      TolvResult result = RunTolv(run);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.console,
                "TOLV 90.04.24; File area listing utility\n\nReading TOLV.CFG\n\n"
                "Writing LIST.TXT in ASCII\n\nUploads... \n\nElapsed time:   0.0 sec\n");
      // Entries that got the UPDATE text count as described from then on, so a bad archive is
      // reported once and not on every run.
      EXPECT_EQ(result.errors, runs == 1 ? kTold : "");
      EXPECT_EQ(ReadBytes(work / "UP/FILES.BBS"), c.filesBbs);
      EXPECT_EQ(ReadBytes(work / "LIST.TXT"), c.listing);
    }
  }
}

// Each description is read in a child forked while the run has no thread but its own,
// though the areas before and after have their sizes, dates and directories read on
// worker threads (on a machine of more than one processor).
TEST(UploadDescriptions, DescribedBetweenAreasWhoseDirectoryWorkIsOnThreads) {
  TempDir work;
  std::string listed;
  // 2000 names from F1000.ZIP to F2999.ZIP, the same in both areas and matching the files created
  // below.
  for (int i = 1000; i < 3000; ++i) listed += "F" + std::to_string(i) + ".ZIP entry\r\n";
  for (const char* area : {"ONE", "TWO"}) {
    WriteBytes(work / (std::string(area) + "/FILES.BBS"), listed);
    for (int i = 1000; i < 3000; ++i)
      WriteBytes(work / (std::string(area) + "/F" + std::to_string(i) + ".ZIP"), "");
  }
  WriteBytes(work / "UP/FILES.BBS", "");
  Upload(work, "ONE.ZIP",
         MakeArchive(ArchiveFormat::kZipDeflate,
                     {{"FILE_ID.DIZ", "SUPER GAME v1.0 - shoot the aliens\r\n"}}));
  Upload(work, "SEVEN.7Z",
         MakeArchive(ArchiveFormat::kSevenZip, {{"FILE_ID.DIZ", "7-Zip upload\nsecond line\n"}}));
  Upload(work, "GAME.ZIP", "This is not an archive at all.\r\n");
  // The order of the AREA lines matters: Uploads has to stand between the two large areas. Only
  // Uploads has "/U/D", so no archive is read for the others.
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,LIST.TXT\r\nEXTDESC,|\r\nUPDATE,No description yet\r\nNOFILE,FILES.BBS\r\n"
             "AREA,One,ONE\\,\r\nAREA,Uploads,UP\\,/U/D\r\nAREA,Two,TWO\\,\r\n");
  TolvRun run;
  run.directory = work.path();
  TolvResult result = RunTolv(run);
  EXPECT_EQ(0, result.status) << result.console;
  // GAME.ZIP is no archive and stays quiet, so any line here means that a read failed.
  EXPECT_EQ("", result.errors);
  EXPECT_EQ(ReadBytes(work / "UP/FILES.BBS"),
            "GAME.ZIP No description yet\r\n"
            "ONE.ZIP SUPER GAME v1.0 - shoot the aliens\r\n"
            "SEVEN.7Z 7-Zip upload\r\n"
            "| second line\r\n");
}

// "/S" and "/W" together: new and old entries are sorted as whole records and the result is
// written back, so a continuation line must move with its entry.
TEST(UploadDescriptions, SortedAndWrittenBackWithTheirContinuationLines) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,LIST.TXT\r\nNOSIZE\r\nEXTDESC,|\r\nUPDATE,No description yet\r\n"
             "NOFILE,FILES.BBS\r\nLONGNAMES\r\nAREA,Uploads,UP\\,/U/D/S/W\r\n");
  // Out of order on purpose, with the continuation line under the entry that has to move down. The
  // two blanks after each name are kept in FILES.BBS, while the listing starts the description at
  // its first letter.
  WriteBytes(work / "UP/FILES.BBS",
             "ZAP.ZIP  An old zapper\r\n| with its second line\r\nARC.ZIP  An old archiver\r\n");
  Upload(work, "ARC.ZIP", "arc");
  Upload(work, "ZAP.ZIP", "zap");
  // A name with a blank is quoted in FILES.BBS but not in the listing. The indent of the second
  // line survives behind "| ", giving "|   the sequel", and the empty line becomes a bare "|" with
  // no blank after it.
  Upload(work, "My Game.zip",
         MakeArchive(ArchiveFormat::kZipDeflate,
                     {{"FILE_ID.DIZ", "My Game\r\n  the sequel\r\n\r\nby me\r\n"}}));
  std::string damaged = MakeArchive(ArchiveFormat::kZipStored, {{"FILE_ID.DIZ", "Bad\r\n"}});
  // Turns the "a" of "Bad" into "A", so the stored text fails its checksum.
  damaged[damaged.find("Bad\r\n") + 1] ^= 0x20;
  Upload(work, "bad.zip", damaged);
  // The member name is matched without regard to case.
  Upload(work, "box.lzh",
         MakeArchive(ArchiveFormat::kLhaStored, {{"file_id.diz", "Box one\nBox two\n"}}));

  TolvRun run;
  run.directory = work.path();
  TolvResult result = RunTolv(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "tolv: UP\\bad.zip: no FILE_ID.DIZ read: damaged archive\n");
  // Added as the real names sort ("\"" first), then sorted as records: each new entry
  // keeps its continuation lines, as the old one does.
  EXPECT_EQ(ReadBytes(work / "UP/FILES.BBS"),
            "\"My Game.zip\" My Game\r\n"
            "|   the sequel\r\n"
            "|\r\n"
            "| by me\r\n"
            "ARC.ZIP  An old archiver\r\n"
            "ZAP.ZIP  An old zapper\r\n"
            "| with its second line\r\n"
            "bad.zip No description yet\r\n"
            "box.lzh Box one\r\n"
            "| Box two\r\n");
  // The listing follows the sorted order. "My Game.zip" has 11 characters, so Row adds one blank
  // to fill the column.
  EXPECT_EQ(ReadBytes(work / "LIST.TXT"),
            kBanner + Row("My Game.zip", "My Game") + "|   the sequel\r\n|\r\n| by me\r\n" +
                Row("ARC.ZIP", "An old archiver") + Row("ZAP.ZIP", "An old zapper") +
                "| with its second line\r\n" + Row("bad.zip", "No description yet") +
                Row("box.lzh", "Box one") + "| Box two\r\n");
}

TEST(UploadDescriptions, AUnixFilesBbsGetsLineFeeds) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,LIST.TXT\r\nEXTDESC,|\r\nUPDATE,No description yet\r\n"
             "NOFILE,FILES.BBS\r\nAREA,Uploads,UP\\,/U/D\r\n");
  // The one line already there ends in a line feed alone, and the new entry and its continuation
  // line must follow it, although the configuration and the description both use CR LF.
  WriteBytes(work / "UP/FILES.BBS", "OLD.ZIP Old one\n");
  Upload(work, "OLD.ZIP", "old");
  Upload(work, "ONE.ZIP",
         MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", "New one\r\nsecond\r\n"}}));
  TolvRun run;
  run.directory = work.path();
  TolvResult result = RunTolv(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(ReadBytes(work / "UP/FILES.BBS"), "OLD.ZIP Old one\nONE.ZIP New one\n| second\n");
}

TEST(UploadDescriptions, AnUploadThatBreaksTheReaderEndsOnlyItsOwnRead) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,LIST.TXT\r\nNOSIZE\r\nUPDATE,No description yet\r\n"
             "NOFILE,FILES.BBS\r\nAREA,Uploads,UP\\,/U/D\r\n");
  WriteBytes(work / "UP/FILES.BBS", "");
  // One archive serves for both uploads, so GREEDY.TXZ and PLAIN.TXZ differ only in the declared
  // dictionary size. In the xz format, code 35 means 3 << 28 bytes, which is 768 MiB.
  const std::string xz =
      MakeArchive(ArchiveFormat::kTarXz, {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", "Packed\r\n"}});
  // Its decoder allocates the 768 MiB dictionary the stream declares: more than the
  // reader may take.
  Upload(work, "GREEDY.TXZ", WithXzDictionary(xz, 35));
  // The unaltered archive must still be described, which shows that the limit on memory leaves
  // room for an ordinary xz file.
  Upload(work, "PLAIN.TXZ", xz);
  // 4 GiB of zeros before the description, in 4 MiB: reading it takes far too long.
  std::string slow = Gzip(TarHeader("ZEROS.DAT", 4ull << 30));
  // Gzip members placed one after another unpack as one stream, so a single compressed block of 16
  // MiB is repeated 256 times: 256 * 16 MiB = 4 GiB, exactly the size the tar header declares.
  // That is a multiple of 512, so no padding is needed before the next header.
  const std::string zeros = Gzip(std::string(16u << 20, '\0'));
  for (int i = 0; i < 256; ++i) slow += zeros;
  // Tar data fills whole blocks of 512 bytes: 4 of text and 508 of zeros.
  slow += Gzip(TarHeader("FILE_ID.DIZ", 4) + "SLOW" + std::string(508, '\0'));
  Upload(work, "SLOW.TGZ", slow);
  // Sorts after SLOW.TGZ, so it also shows that reading goes on after a read was ended. Its text
  // has no line end and still counts as a line.
  Upload(work, "ZIPPED.ZIP", MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", "Zipped"}}));

  TolvRun run;
  run.directory = work.path();
  // A steady clock, so that a change of the system time during the run cannot distort the
  // measurement.
  auto start = std::chrono::steady_clock::now();
  TolvResult result = RunTolv(run);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.status, 0);
  // Running out of memory is told in the same words as a failed checksum; only the time limit has
  // a message of its own.
  EXPECT_EQ(result.errors,
            "tolv: UP\\GREEDY.TXZ: no FILE_ID.DIZ read: damaged archive\n"
            "tolv: UP\\SLOW.TGZ: no FILE_ID.DIZ read: archive too slow to read\n");
  EXPECT_EQ(ReadBytes(work / "UP/FILES.BBS"),
            "GREEDY.TXZ No description yet\r\n"
            "PLAIN.TXZ Packed\r\n"
            "SLOW.TGZ No description yet\r\n"
            "ZIPPED.ZIP Zipped\r\n");
  EXPECT_EQ(ReadBytes(work / "LIST.TXT"),
            kBanner + Row("GREEDY.TXZ", "No description yet") + Row("PLAIN.TXZ", "Packed") +
                Row("SLOW.TGZ", "No description yet") + Row("ZIPPED.ZIP", "Zipped"));
  // The bound covers the whole run, all four uploads included, so the slow read has to be cut off
  // well before that.
  EXPECT_LT(took, std::chrono::seconds(6));
}

}  // namespace
}  // namespace tolv::testing
