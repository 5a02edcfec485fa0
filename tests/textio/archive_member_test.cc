/*
 * Checks how a description is read out of an uploaded archive: which member is taken, what a bad
 * file reports, and that size, time, memory and the number of headers stay bounded. Most tests
 * build archive bytes with the support writers, sometimes alter them, store them through Upload
 * and hand the result to ExpectBytes or ExpectProblem. The last three use
 * ReadDescriptionMemberApart, which takes ChildBounds besides the ArchiveLimits. Several tests
 * first read a good file or loosen a bound, so that a refusal can be put down to the one thing
 * that differs.
 */
#include "textio/archive_member.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/temp_dir.h"

namespace tolv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ArchiveFormat;
using testing::ArchiveMember;
using testing::MakeArchive;
using testing::TempDir;
using testing::WriteBytes;

const char* FormatName(ArchiveFormat format) {
  // There is no default label, so a compiler that warns about switches can name an enumerator left
  // out here.
  switch (format) {
    case ArchiveFormat::kZipStored:
      return "zip stored";
    case ArchiveFormat::kZipDeflate:
      return "zip deflate";
    case ArchiveFormat::kZipEncrypted:
      return "zip encrypted";
    case ArchiveFormat::kSevenZip:
      return "7-zip";
    case ArchiveFormat::kTar:
      return "tar";
    case ArchiveFormat::kTarGzip:
      return "tar.gz";
    case ArchiveFormat::kTarXz:
      return "tar.xz";
    case ArchiveFormat::kCpio:
      return "cpio";
    case ArchiveFormat::kLhaStored:
      return "LHA";
  }
  return "?";
}

// The formats libarchive can write, and LHA laid out by the tests (stored only: its
// compressed methods would need an LHA packer).
constexpr ArchiveFormat kFormats[] = {ArchiveFormat::kZipStored, ArchiveFormat::kZipDeflate,
                                      ArchiveFormat::kSevenZip,  ArchiveFormat::kTar,
                                      ArchiveFormat::kTarGzip,   ArchiveFormat::kTarXz,
                                      ArchiveFormat::kCpio,      ArchiveFormat::kLhaStored};

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

// dir must stay declared before path: members are initialised in that order, and path is built
// from dir. The folder goes away with the Upload, so the file can be read only while the object
// lives.
struct Upload {
  TempDir dir;
  std::string path = dir / "GAME.ZIP";

  // The name is GAME.ZIP whatever the bytes are, so a tar or LHA file has to be recognised by its
  // content.
  explicit Upload(const std::string& bytes) { WriteBytes(path, bytes); }
  Upload(ArchiveFormat format, const std::vector<ArchiveMember>& members)
      : Upload(MakeArchive(format, members)) {}

  MemberRead Read(const ArchiveLimits& limits = {}) const {
    return ReadDescriptionMember(path, limits);
  }
};

void ExpectBytes(const MemberRead& read, const std::string& bytes) {
  // Comparing the texts of the problems makes a failed test print words instead of enum numbers.
  EXPECT_EQ(MemberProblemText(read.problem), MemberProblemText(MemberProblem::kNone));
  EXPECT_EQ(read.bytes, bytes);
}

void ExpectProblem(const MemberRead& read, MemberProblem problem) {
  EXPECT_EQ(MemberProblemText(read.problem), MemberProblemText(problem));
  // A refusal must come with no bytes at all, not with the part read before the fault.
  EXPECT_EQ(read.bytes, "");
}

TEST(ArchiveMember, ReadsTheDescriptionOfEveryWritableFormatByteForByte) {
  // The box has bytes that are not valid UTF-8, and the line ends are mixed, so a conversion of
  // either kind fails the test. The s suffix keeps the null after Ctrl-Z in the text; without it
  // the string would end there.
  const struct {
    const char* what;
    std::string text;
  } descriptions[] = {
      {"one line", "SUPER GAME v1.0 - shoot the aliens\r\n"},
      {"12 lines", Lines(12)},
      {"30 lines", Lines(30)},
      {"CP437 box", "\xC9\xCD\xCD\xCD\xBB\r\n\xBA GAME \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n"},
      {"control bytes and Ctrl-Z", "Cool\x01game\x1b[5m!\tok\r\n\x1a\x00garbage after"s},
      {"mixed line ends", "crlf\r\nlf\ncr\rend"},
      {"empty", ""},
  };
  for (ArchiveFormat format : kFormats) {
    for (const auto& description : descriptions) {
      SCOPED_TRACE(std::string(FormatName(format)) + ", " + description.what);
      // The description stands between two other members, so taking simply the first or the last
      // one fails.
      Upload upload(format, {{"README.TXT", "Read me first.\r\n"},
                             {"FILE_ID.DIZ", description.text},
                             {"GAME.EXE", std::string(5000, 'x')}});
      ExpectBytes(upload.Read(), description.text);
    }
  }
}

TEST(ArchiveMember, TakesFileIdDizOrElseDescSdiFromTheTopOnly) {
  const std::string diz = "from FILE_ID.DIZ\r\n";
  const std::string sdi = "from DESC.SDI\r\n";
  // FILE_ID.DIZ wins in either order, so meeting DESC.SDI first must not settle the choice. A
  // nested FILE_ID.DIZ neither counts nor hides a DESC.SDI at the top. The last two rows fix the
  // size bound: 65536 bytes are read whole, and 65537 are refused rather than cut.
  const struct {
    const char* what;
    std::vector<ArchiveMember> members;
    MemberProblem problem;
    std::string bytes;
  } cases[] = {
      {"lower case", {{"file_id.diz", diz}}, MemberProblem::kNone, diz},
      {"mixed case", {{"File_Id.Diz", diz}}, MemberProblem::kNone, diz},
      {"DESC.SDI alone", {{"README", "x"}, {"desc.sdi", sdi}}, MemberProblem::kNone, sdi},
      {"DESC.SDI first", {{"DESC.SDI", sdi}, {"FILE_ID.DIZ", diz}}, MemberProblem::kNone, diz},
      {"FILE_ID.DIZ first", {{"FILE_ID.DIZ", diz}, {"DESC.SDI", sdi}}, MemberProblem::kNone, diz},
      {"in a folder", {{"GAME/FILE_ID.DIZ", diz}}, MemberProblem::kNoMember, ""},
      {"in a folder, and at the top",
       {{"GAME/FILE_ID.DIZ", "nested"}, {"FILE_ID.DIZ", diz}},
       MemberProblem::kNone,
       diz},
      {"DESC.SDI at the top, FILE_ID.DIZ in a folder",
       {{"GAME/FILE_ID.DIZ", diz}, {"DESC.SDI", sdi}},
       MemberProblem::kNone,
       sdi},
      {"a folder of that name",
       {{"FILE_ID.DIZ", "", 0, true}, {"FILE_ID.DIZ/README", "x"}},
       MemberProblem::kNoMember,
       ""},
      {"a longer name",
       {{"FILE_ID.DIZ.BAK", diz}, {"XFILE_ID.DIZ", diz}},
       MemberProblem::kNoMember,
       ""},
      {"none", {{"README.TXT", "x"}}, MemberProblem::kNoMember, ""},
      {"exactly 64 KiB",
       {{"FILE_ID.DIZ", std::string(65536, 'a')}},
       MemberProblem::kNone,
       std::string(65536, 'a')},
      {"one byte more", {{"FILE_ID.DIZ", std::string(65537, 'a')}}, MemberProblem::kTooLarge, ""},
  };
  // ZIP packs each member by itself and tar.gz packs the archive as one stream; the choice of
  // member must come out the same for both.
  for (ArchiveFormat format : {ArchiveFormat::kZipDeflate, ArchiveFormat::kTarGzip}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(FormatName(format)) + ", " + c.what);
      Upload upload(format, c.members);
      MemberRead read = upload.Read();
      EXPECT_EQ(MemberProblemText(read.problem), MemberProblemText(c.problem));
      EXPECT_EQ(read.bytes, c.bytes);
    }
  }
}

TEST(ArchiveMember, KnowsTheTopByEachFormatsOwnSeparators) {
  // Leading "./" steps still mean the top, however many there are, while a leading "/" or "../"
  // does not. In LHA a backslash parts folders, so "GAME\FILE_ID.DIZ" is nested.
  const struct {
    ArchiveFormat format;
    const char* name;
    MemberProblem problem;
  } cases[] = {
      {ArchiveFormat::kTar, "./FILE_ID.DIZ", MemberProblem::kNone},
      {ArchiveFormat::kTar, "././FILE_ID.DIZ", MemberProblem::kNone},
      {ArchiveFormat::kTar, "/FILE_ID.DIZ", MemberProblem::kNoMember},
      {ArchiveFormat::kTar, "../FILE_ID.DIZ", MemberProblem::kNoMember},
      {ArchiveFormat::kLhaStored, "GAME\\FILE_ID.DIZ", MemberProblem::kNoMember},
      {ArchiveFormat::kLhaStored, "file_id.diz", MemberProblem::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + " " + c.name);
    Upload upload(c.format, {{c.name, "text\r\n"}});
    MemberRead read = upload.Read();
    EXPECT_EQ(MemberProblemText(read.problem), MemberProblemText(c.problem));
    EXPECT_EQ(read.bytes, c.problem == MemberProblem::kNone ? "text\r\n" : "");
  }
}

// A ZIP member whose stored sizes are overwritten: the sizes say 9 bytes, the data
// inflates to far more. Offsets follow the ZIP layout: 18 and 22 in the local header,
// 20 and 24 in the central directory.
std::string ClaimSizeOfNine(std::string zip) {
  auto patch = [&](std::size_t at) {
    // The number 9 as four little-endian bytes. The length goes to replace explicitly, because the
    // zeros would end a C string after the first byte.
    const char nine[4] = {9, 0, 0, 0};
    zip.replace(at, 4, nine, 4);
  };
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
       at = zip.find("PK\x03\x04", at + 4))
    patch(at + 22);
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
       at = zip.find("PK\x01\x02", at + 4))
    patch(at + 24);
  // A data descriptor follows the data when the sizes were not known as the header was written.
  // Its signature, CRC and packed size take 4 bytes each, which puts the unpacked size at 12.
  for (std::size_t at = zip.find("PK\x07\x08"); at != std::string::npos;
       at = zip.find("PK\x07\x08", at + 4))
    patch(at + 12);
  return zip;
}

TEST(ArchiveMember, RefusesADescriptionThatExpandsTo100MegabytesQuicklyAndInLittleMemory) {
  const std::size_t hundredMegabytes = 100u << 20;
  const std::string declared =
      MakeArchive(ArchiveFormat::kTarGzip, {{"FILE_ID.DIZ", "BOMB", hundredMegabytes}});
  const std::string hidden = ClaimSizeOfNine(
      MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", "BOMB", hundredMegabytes}}));
  // The tar header tells the true size, so that archive can be refused before its data is read.
  // The patched ZIP claims 9 bytes, so only counting what comes out of the inflater shows the
  // excess.
  for (const std::string* bytes : {&declared, &hidden}) {
    SCOPED_TRACE(bytes == &declared ? "size declared" : "size hidden");
    Upload upload(*bytes);
    // In a child, so its peak memory is the reader's own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rusage before, after;
      getrusage(RUSAGE_SELF, &before);
      auto start = std::chrono::steady_clock::now();
      MemberRead read = upload.Read();
      auto took = std::chrono::steady_clock::now() - start;
      getrusage(RUSAGE_SELF, &after);
      bool refused = read.problem == MemberProblem::kTooLarge && read.bytes.empty();
      bool quick = took < std::chrono::milliseconds(500);
      // ru_maxrss is a peak that does not fall, so the difference is how far Read pushed it above
      // the child's earlier peak.
      bool small = after.ru_maxrss - before.ru_maxrss < 16 * 1024;  // KiB
      // The child reports through its exit status, one bit for each failed check: 6 means refused,
      // but both slow and large. _exit keeps it from running on into the parent's tests.
      _exit((refused ? 0 : 1) | (quick ? 0 : 2) | (small ? 0 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed has no exit status to take apart, so the test stops here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "not refused as too large";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "took 500 ms or more";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "used 16 MiB or more";
  }
}

TEST(ArchiveMember, TellsWhyABadUploadGivesNoDescription) {
  const std::string diz = "Description\r\n";
  const std::string zip =
      MakeArchive(ArchiveFormat::kZipStored, {{"FILE_ID.DIZ", diz}, {"GAME.EXE", "MZ program"}});
  // The ZIP member is stored, not deflated, so its text can be found among the bytes. The flipped
  // bit turns "Description" into "DesCription" and leaves the length alone.
  std::string damagedZip = zip;
  damagedZip[damagedZip.find(diz) + 3] ^= 0x20;  // the stored text no longer fits its CRC
  // A tar header whose checksum no longer adds up.
  std::string damagedTar =
      MakeArchive(ArchiveFormat::kTar, {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", diz}});
  // The name becomes "FXLE_ID.DIZ". The header of GAME.EXE before it stays sound, so the file
  // still begins as a proper tar.
  damagedTar[damagedTar.find("FILE_ID.DIZ") + 1] = 'X';
  std::string sevenZip = MakeArchive(ArchiveFormat::kSevenZip, {{"FILE_ID.DIZ", Lines(200)}});
  std::string damagedSevenZip = sevenZip;
  // Bytes 100 to 115 lie past the 32-byte start header of 7-Zip, so the signature stays whole and
  // the file is still known as 7-Zip.
  for (std::size_t i = 100; i < 116; ++i) damagedSevenZip[i] ^= 0x55;
  const std::string lha = MakeArchive(ArchiveFormat::kLhaStored, {{"FILE_ID.DIZ", diz}});
  std::string damagedLha = lha;
  damagedLha[damagedLha.find(diz) + 2] ^= 0x01;  // the data no longer fits its CRC-16
  // 20000 equal bytes pack into very little, so half of the packed size falls within the 2000
  // lines of the description.
  const std::string targz =
      MakeArchive(ArchiveFormat::kTarGzip,
                  {{"GAME.EXE", std::string(20000, 'g') + "MZ"}, {"FILE_ID.DIZ", Lines(2000)}});

  // The kinds of failure are kept apart: no known format, a known format with bad content, and one
  // that ends too soon. In the bad gzip the first byte after the header is 0xff, which asks for
  // block type 3, a type deflate reserves. The ZIP is cut five bytes into the text, after "Descr",
  // so its local header is still whole.
  const struct {
    const char* what;
    std::string bytes;
    MemberProblem problem;
  } cases[] = {
      {"text named like an archive", "This is not an archive at all.\r\n",
       MemberProblem::kNotArchive},
      {"an empty file", "", MemberProblem::kNotArchive},
      {"gzip of a text", testing::Gzip("plain text, no archive\n"), MemberProblem::kNotArchive},
      {"encrypted ZIP", MakeArchive(ArchiveFormat::kZipEncrypted, {{"FILE_ID.DIZ", diz}}),
       MemberProblem::kEncrypted},
      {"ZIP member that fails its CRC", damagedZip, MemberProblem::kDamaged},
      {"tar header that fails its checksum", damagedTar, MemberProblem::kDamaged},
      {"LHA member that fails its CRC", damagedLha, MemberProblem::kDamaged},
      {"7-Zip with damaged packed data", damagedSevenZip, MemberProblem::kDamaged},
      {"gzip that is no deflate stream",
       std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + std::string(600, '\xff'),
       MemberProblem::kDamaged},
      {"ZIP cut in the middle", zip.substr(0, zip.find(diz) + 5), MemberProblem::kTruncated},
      {"tar.gz cut in the middle", targz.substr(0, targz.size() / 2), MemberProblem::kTruncated},
      {"LHA cut in the member", lha.substr(0, lha.size() - 6), MemberProblem::kTruncated},
      {"tar.gz cut after its first block", targz.substr(0, 20), MemberProblem::kTruncated},
      // Its header is at the end; libarchive tells only that the archive is damaged.
      {"7-Zip cut before its header", sevenZip.substr(0, sevenZip.size() - 40),
       MemberProblem::kDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary Upload lives to the end of this statement, so its file is there during the
    // read and its folder is removed before the next case.
    ExpectProblem(Upload(c.bytes).Read(), c.problem);
  }
}

TEST(ArchiveMember, NeverOpensALinkAFifoOrADeviceNamedLikeAnArchive) {
  TempDir dir;
  const std::string archive = dir / "REAL.ZIP";
  WriteBytes(archive, MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", "linked"}}));
  // The target is relative and is looked up in the link's own folder, so this link leads to the
  // good archive.
  ASSERT_EQ(symlink("REAL.ZIP", (dir / "LINK.ZIP").c_str()), 0);
  ASSERT_EQ(symlink("NOWHERE.ZIP", (dir / "DANGLING.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "FIFO.ZIP").c_str(), 0644), 0);
  fs::create_directory(dir / "FOLDER.ZIP");

  // The archive itself reads well, so the refusal of LINK.ZIP below is due to the link and not to
  // its content.
  ExpectBytes(ReadDescriptionMember(archive), "linked");
  // DANGLING.ZIP is judged as the link it is, so it counts as not regular, while MISSING.ZIP has
  // nothing to judge and is unreadable. /dev/zero would give bytes without end if it were read.
  const struct {
    std::string path;
    MemberProblem problem;
  } cases[] = {
      {dir / "LINK.ZIP", MemberProblem::kNotRegularFile},
      {dir / "DANGLING.ZIP", MemberProblem::kNotRegularFile},
      // Opening a FIFO for reading waits for a writer: it must not even be tried.
      {dir / "FIFO.ZIP", MemberProblem::kNotRegularFile},
      {dir / "FOLDER.ZIP", MemberProblem::kNotRegularFile},
      {"/dev/zero", MemberProblem::kNotRegularFile},
      {"/dev/null", MemberProblem::kNotRegularFile},
      {dir / "MISSING.ZIP", MemberProblem::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ExpectProblem(ReadDescriptionMember(c.path), c.problem);
  }
}

TEST(ArchiveMember, NeverRunsAnOutsideProgram) {
  // libarchive reads lzop (without liblzo2), lrzip and grzip only by running a program
  // of that name: the fake ones here leave a mark if anything runs them.
  TempDir bin;
  for (const char* program : {"lzop", "lrzip", "grzip"}) {
    // The script makes the file "ran" beside itself, then reads its input to the end, so whoever
    // feeds it meets no broken pipe.
    WriteBytes(bin / program, "#!/bin/sh\n: > \"$(dirname \"$0\")/ran\"\ncat > /dev/null\n");
    fs::permissions(bin / program, fs::perms::owner_all);
  }
  const char* saved = std::getenv("PATH");
  const std::string path = saved != nullptr ? saved : "";
  // The fakes come first and would be found before real programs of those names. The old path
  // stays behind them, because the scripts need dirname and cat.
  setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
  const std::string padding(600, 'x');
  // The signatures contain nulls, so they need the s suffix to keep their full length.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"lzop", "\x89LZO\x00\r\n\x1a\n"s + padding},
      {"lrzip", "LRZI\x00\x06"s + padding},
      {"grzip", "GRZipII\x00\x02\x04:)"s + padding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The refusal alone would not show that nothing ran, since a program can run and still give no
    // archive; hence the check for the mark as well.
    ExpectProblem(Upload(c.bytes).Read(), MemberProblem::kNotArchive);
    EXPECT_FALSE(fs::exists(bin / "ran"));
  }
  setenv("PATH", path.c_str(), 1);
}

TEST(ArchiveMember, NeverReadsAFileThatAnUploadNames) {
  // An mtree text names files of the disk, and libarchive reads them as its members.
  TempDir dir;
  WriteBytes(dir / "SECRET", "the board's password\r\n");
  // If the file named by contents= were read, its text would come back as the description;
  // ExpectProblem also demands that the bytes are empty.
  Upload upload("#mtree\nfile_id.diz type=file contents=" + (dir / "SECRET") + "\n");
  ExpectProblem(upload.Read(), MemberProblem::kNotArchive);
}

TEST(ArchiveMember, StopsAnArchiveThatTakesTooLongEvenInsideOneMember) {
  // A tar.gz whose first member claims 4 GiB of zeros, made of repeated gzip members
  // so it costs 4 MiB: reaching the FILE_ID.DIZ after it means inflating all of it.
  std::string bytes = testing::Gzip(testing::TarHeader("ZEROS.DAT", 4ull << 30));
  const std::string zeros = testing::Gzip(std::string(16u << 20, '\0'));
  // 256 times 16 MiB is 4096 MiB, just the 4 GiB that the header claims. Gzip members set end to
  // end unpack as one stream, so the tar inside stays well formed.
  for (int i = 0; i < 256; ++i) bytes += zeros;
  // Tar data fills blocks of 512 bytes: 4 bytes of text and 508 zeros.
  bytes += testing::Gzip(testing::TarHeader("FILE_ID.DIZ", 4) + "SLOW" + std::string(508, '\0'));
  Upload upload(bytes);

  ArchiveLimits limits;
  // A clock looked at only between members would come too late, since the time goes into passing
  // over ZEROS.DAT.
  limits.mostTime = std::chrono::milliseconds(100);
  auto start = std::chrono::steady_clock::now();
  MemberRead read = upload.Read(limits);
  auto took = std::chrono::steady_clock::now() - start;
  ExpectProblem(read, MemberProblem::kTooSlow);
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST(ArchiveMember, WalksAtMostTheBoundOfHeaders) {
  std::vector<ArchiveMember> members;
  for (int i = 1; i <= 30; ++i) members.push_back({"FILE" + std::to_string(i), "x"});
  members.push_back({"FILE_ID.DIZ", "last"});
  Upload upload(ArchiveFormat::kTar, members);
  ArchiveLimits limits;
  // 30 files and FILE_ID.DIZ make 31 headers. A bound of 31 still reaches the last one, and a
  // bound of 30 stops just before it, so the bound itself is allowed.
  limits.mostHeaders = 31;
  ExpectBytes(upload.Read(limits), "last");
  limits.mostHeaders = 30;
  ExpectProblem(upload.Read(limits), MemberProblem::kTooManyMembers);
}

TEST(ArchiveMember, ReadApartGivesWhatTheReaderGives) {
  const std::string diz = "Description\r\n";
  std::string damaged = MakeArchive(ArchiveFormat::kZipStored, {{"FILE_ID.DIZ", diz}});
  damaged[damaged.find(diz) + 3] ^= 0x20;
  // One case each for a good, a missing, a damaged and an unrecognised archive, and one of the
  // largest size accepted, to show that neither the problem nor the bytes change on this path.
  const struct {
    const char* what;
    std::string bytes;
    MemberProblem problem;
    std::string member;
  } cases[] = {
      {"a description", MakeArchive(ArchiveFormat::kSevenZip, {{"FILE_ID.DIZ", diz}}),
       MemberProblem::kNone, diz},
      {"64 KiB of it",
       MakeArchive(ArchiveFormat::kZipDeflate, {{"FILE_ID.DIZ", std::string(65536, 'a')}}),
       MemberProblem::kNone, std::string(65536, 'a')},
      {"none", MakeArchive(ArchiveFormat::kTar, {{"README", "x"}}), MemberProblem::kNoMember, ""},
      {"a damaged archive", damaged, MemberProblem::kDamaged, ""},
      {"no archive", "plain text\r\n", MemberProblem::kNotArchive, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Upload upload(c.bytes);
    MemberRead read = ReadDescriptionMemberApart(upload.path);
    EXPECT_EQ(MemberProblemText(read.problem), MemberProblemText(c.problem));
    // Comparing inside EXPECT_TRUE keeps a failure from printing 64 KiB of text.
    EXPECT_TRUE(read.bytes == c.member);
  }
}

TEST(ArchiveMember, ReadApartBoundsTheMemoryAnArchiveMakesTheReaderTake) {
  // An xz stream may declare a dictionary of up to 1.5 GiB, which its decoder
  // allocates before it decodes a byte; 768 MiB stays below libarchive's own limit.
  const std::string xz =
      MakeArchive(ArchiveFormat::kTarXz, {{"GAME.EXE", "MZ"}, {"FILE_ID.DIZ", "Packed\r\n"}});
  Upload plain(xz);
  // The unaltered archive is read within the default bounds, so the xz format as such is not what
  // fails below.
  EXPECT_EQ(ReadDescriptionMemberApart(plain.path).bytes, "Packed\r\n");
  // In the coding xz uses for dictionary sizes, 35 means 3 << 28 bytes, which is 768 MiB.
  Upload greedy(testing::WithXzDictionary(xz, 35));
  ExpectProblem(ReadDescriptionMemberApart(greedy.path), MemberProblem::kDamaged);
  // With room for the dictionary it is read after all: the bound made the difference.
  ChildBounds roomy;
  // 1 GiB leaves room for the 768 MiB dictionary and the rest of the process.
  roomy.mostMemory = std::size_t{1} << 30;
  EXPECT_EQ(ReadDescriptionMemberApart(greedy.path, {}, roomy).bytes, "Packed\r\n");
}

TEST(ArchiveMember, ReadApartStopsAReaderThatTakesTooLong) {
  // The same 4 GiB of zeros as above but with no description after them: both reads have to be
  // stopped before the end.
  std::string bytes = testing::Gzip(testing::TarHeader("ZEROS.DAT", 4ull << 30));
  const std::string zeros = testing::Gzip(std::string(16u << 20, '\0'));
  for (int i = 0; i < 256; ++i) bytes += zeros;
  Upload upload(bytes);
  // The reader's own bound, and the child's wall clock when the reader's is not met.
  ArchiveLimits limits;
  limits.mostTime = std::chrono::milliseconds(100);
  ExpectProblem(ReadDescriptionMemberApart(upload.path, limits), MemberProblem::kTooSlow);
  // A minute is far beyond the child's 200 ms, so this time the child's bound has to end the read.
  // Both bounds report the same problem, and the elapsed time shows that the wait was short.
  limits.mostTime = std::chrono::milliseconds(60000);
  ChildBounds bounds;
  bounds.mostTime = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  ExpectProblem(ReadDescriptionMemberApart(upload.path, limits, bounds), MemberProblem::kTooSlow);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace tolv
