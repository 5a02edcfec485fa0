/*
 * Checks what FileChannels does to real files: how an open mode treats the old contents, when
 * bytes reach the disk, and which failure number a refused operation gives. A channel is opened
 * under a file number, printed to, and then closed or abandoned. Output and append write into the
 * file itself, while a replacement, or a listing into an ordinary file, prepares the new text
 * apart and puts it in place at the close. Dry runs, backups, name lookup and the directory cache
 * are checked on top of that path by comparing bytes, inodes and folder listings.
 */
#include "textio/file_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/directory_search.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "textio/field_input.h"
#include "textio/os_file.h"
#include "textio/print.h"

namespace tolv {
namespace {

using testing::FailureOf;

namespace fs = std::filesystem;
using testing::CurrentDirectory;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Every name in the folder, hidden ones included.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the first line alone, without its line end; the callers use it to tell which file a name
// led to or what was last written. The file must hold a line, or ReadLine fails and the CloseFile
// is skipped.
std::string ReadWhole(FileChannels& files, const std::string& name) {
  int number = files.NextFreeFileNumber();
  files.OpenFile(name, number, OpenMode::kInput);
  std::string text = ReadLine(files.Channel(number));
  files.CloseFile(number);
  return text;
}

// The order of the members matters: files is built on directories, and as they are destroyed in
// reverse order, the channels go first and the folder last.
struct Fixture {
  TempDir dir;
  DirectoryCache directories;
  FileChannels files{directories};

  void Print(int number, std::string_view text) { PrintText(files.Channel(number), text); }
};

TEST(FileChannel, OutputEmptiesTheFileOnlyWhenItsFirstBlockIsWritten) {
  Fixture f;
  const std::string path = f.dir / "LIST.TXT";
  WriteBytes(path, std::string(2000, 'o'));

  f.files.OpenFile(path, 1, OpenMode::kOutput);
  f.Print(1, "new");
  EXPECT_EQ(std::string(2000, 'o'), ReadBytes(path)) << "less than a block: nothing cut yet";
  f.files.CloseFile(1);
  EXPECT_EQ("new", ReadBytes(path));

  // With nothing printed no block is ever written; the cut then happens at the close.
  f.files.OpenFile(path, 1, OpenMode::kOutput);
  f.files.CloseFile(1);
  EXPECT_EQ("", ReadBytes(path)) << "opened and closed: empty";

  constexpr std::size_t kBlock = FileChannel::kBlockSize;
  WriteBytes(path, std::string(kBlock + 2000, 'o'));
  f.files.OpenFile(path, 1, OpenMode::kOutput);
  // The first kBlock bytes go out at once and cut the file to that length; the other 88 wait in
  // memory for the close.
  f.Print(1, std::string(kBlock + 88, 'n'));
  EXPECT_EQ(std::string(kBlock, 'n'), ReadBytes(path)) << "the first block cut the old text";
  f.files.CloseFile(1);
  EXPECT_EQ(std::string(kBlock + 88, 'n'), ReadBytes(path));
}

TEST(FileChannel, OutputCreatesANewFileWithItsNameAsWritten) {
  Fixture f;
  f.files.OpenFile(f.dir / "NewList.Txt", 1, OpenMode::kOutput);
  f.Print(1, "x");
  // A line end in a new file is CR LF, where the console writes an LF alone.
  PrintText(f.files.Channel(1), "", Ending::kEndLine);
  f.files.CloseFile(1);
  EXPECT_EQ((std::vector<std::string>{"NewList.Txt"}), NamesIn(f.dir.path()));
  EXPECT_EQ("x\r\n", ReadBytes(f.dir / "NewList.Txt"));
}

// A Unix text file, which a rewrite keeps in LF line ends: an LF and no CR before the
// first Ctrl-Z.
TEST(FileChannel, UnixTextIsLineFeedsWithoutCr) {
  const struct {
    std::string bytes;
    // Decided by the bytes before the first Ctrl-Z. In the third row the CR LF behind it is
    // ignored; in the row that starts with Ctrl-Z the LF comes too late to count.
    bool unixText;
  } cases[] = {
      {"a\nb\n", true},    {"a\nb", true},    {"a\nb\x1a\r\n", true}, {"", false},
      {"abc", false},      {"\x1a\n", false}, {"a\r\nb\n", false},    {"a\nb\r", false},
      {"a\n\rb\n", false}, {"a\rb", false},
  };
  for (const auto& c : cases) {
    Fixture f;
    WriteBytes(f.dir / "FILES.BBS", c.bytes);
    f.files.OpenFile(f.dir / "FILES.BBS", 1, OpenMode::kInput);
    EXPECT_EQ(c.unixText, f.files.Channel(1).unixText()) << c.bytes;
    f.files.CloseFile(1);
  }
}

TEST(FileChannel, AppendStartsAtACtrlZInTheLast128Bytes) {
  // Distances from the end, the Ctrl-Z itself included: 200 here, as 199 bytes follow it, then 128
  // and 129 for the next two. The limit lies between the last two.
  const std::string tail200 = "A" + std::string(9, 'a') + "\x1a" + std::string(199, 'b');
  const std::string at172 = std::string(172, 'c') + "\x1a" + std::string(127, 'd');
  const std::string at171 = std::string(171, 'c') + "\x1a" + std::string(128, 'd');
  const struct {
    const char* what;
    bool exists;
    std::string before;
    std::string text;
    // Appending writes over bytes and does not shorten the file. With ab, Ctrl-Z, cd, Ctrl-Z the
    // text NEW covers the first Ctrl-Z and cd, and the second Ctrl-Z stays.
    std::string after;
    // The byte just before the place where the text goes, not the last byte of the file: with abc,
    // Ctrl-Z, XY it is c. An int, so that -1 can mean that nothing stands there.
    int byteBefore;  // -1 for none
    bool unixLineEnds;
  } cases[] = {
      {"no file yet", false, "", "NEW", "NEW", -1, false},
      {"empty file", true, "", "NEW", "NEW", -1, false},
      {"after the last line", true, "abc\r\n", "NEW", "abc\r\nNEW", '\n', false},
      {"the last byte Ctrl-Z is overwritten", true, "abc\r\n\x1a", "NEW", "abc\r\nNEW", '\n',
       false},
      {"only a Ctrl-Z", true, "\x1a", "NEW", "NEW", -1, false},
      {"no line end before the Ctrl-Z", true, "abc\x1a", "NEW", "abcNEW", 'c', false},
      {"bytes after the Ctrl-Z overwritten only as far as the text reaches", true,
       "abc\x1aXYZW\r\n", "NEW", "abcNEWZW\r\n", 'c', false},
      {"a longer text overwrites them all", true, "abc\x1aXY", "NEW-TEXT", "abcNEW-TEXT", 'c',
       false},
      {"the first of two Ctrl-Zs", true,
       "ab\x1a"
       "cd\x1a",
       "NEW", "abNEW\x1a", 'b', false},
      {"a Ctrl-Z 200 bytes before the end stays", true, tail200, "NEW", tail200 + "NEW", 'b',
       false},
      {"a Ctrl-Z 128 bytes before the end counts", true, at172, "NEW",
       std::string(172, 'c') + "NEW" + std::string(125, 'd'), 'c', false},
      {"a Ctrl-Z 129 bytes before the end stays", true, at171, "NEW", at171 + "NEW", 'd', false},
      {"a Unix text file", true, "a\nb\n", "NEW", "a\nb\nNEW", '\n', true},
      {"a CR anywhere makes a DOS file", true, "a\r\nb\n", "NEW", "a\r\nb\nNEW", '\n', false},
      {"no line end at all", true, "abc", "NEW", "abcNEW", 'c', false},
      {"only what stands before the first Ctrl-Z counts", true, "a\nb\x1a\r\n", "NEW", "a\nbNEW",
       'b', true},
  };
  // A dry run makes the same text in memory, and leaves the file as it was.
  for (const bool dryRun : {false, true})
    for (const auto& c : cases) {
      Fixture f;
      if (dryRun) f.files.ChangeNothing();
      const std::string path = f.dir / "FILES.BBS";
      if (c.exists) WriteBytes(path, c.before);
      f.files.OpenFile(path, 1, OpenMode::kAppend);
      FileChannel& channel = f.files.Channel(1);
      if (c.byteBefore < 0) {
        EXPECT_FALSE(channel.byteBeforeWriteStart().has_value()) << c.what;
      } else {
        EXPECT_EQ(std::optional<unsigned char>(static_cast<unsigned char>(c.byteBefore)),
                  channel.byteBeforeWriteStart())
            << c.what;
      }
      EXPECT_EQ(c.unixLineEnds, channel.unixLineEnds()) << c.what;
      f.Print(1, c.text);
      f.files.CloseFile(1);
      if (!dryRun) {
        EXPECT_EQ(c.after, ReadBytes(path)) << c.what;
        continue;
      }
      // A file that was missing must still be missing: a dry run may not create it.
      EXPECT_EQ(c.exists, fs::exists(path)) << c.what;
      if (c.exists) {
        EXPECT_EQ(c.before, ReadBytes(path)) << c.what;
      }
      const std::vector<DryRunChange> changes = f.files.DryRunChanges();
      ASSERT_EQ(1u, changes.size()) << c.what;
      EXPECT_EQ(path, changes[0].path) << c.what;
      EXPECT_EQ(c.before, changes[0].before) << c.what;
      EXPECT_EQ(c.after, changes[0].after) << c.what;
    }
}

TEST(FileChannel, ReplaceLandsTheNewTextOnlyAtClose) {
  Fixture f;
  const std::string path = f.dir / "FILES.BBS";
  WriteBytes(path, "old\r\n");
  ::chmod(path.c_str(), 0640);
  WriteBytes(f.dir / ".FILES.BBS.tolv-Ab12Cd", "left by a killed run");
  // Same pattern, but for another file's name; clearing up after FILES.BBS must not touch it.
  WriteBytes(f.dir / ".OTHER.BBS.tolv-Ab12Cd", "someone else's");

  f.files.OpenFile(path, 1, OpenMode::kReplace);
  f.Print(1, std::string(700, 'n'));
  EXPECT_EQ("old\r\n", ReadBytes(path)) << "nothing changes before the close";
  // The stale temporary file is removed; the new text waits in memory until the close
  // finds it differs from the old.
  EXPECT_EQ((std::vector<std::string>{".OTHER.BBS.tolv-Ab12Cd", "FILES.BBS"}),
            NamesIn(f.dir.path()));
  f.files.CloseFile(1);

  EXPECT_EQ(std::string(700, 'n'), ReadBytes(path));
  EXPECT_EQ((std::vector<std::string>{".OTHER.BBS.tolv-Ab12Cd", "FILES.BBS"}),
            NamesIn(f.dir.path()));
  struct stat info;
  // Replacing puts a new file under the name, so the old file's permission bits have to be given
  // to it; 07777 masks the file type out of st_mode.
  ASSERT_EQ(0, ::stat(path.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777) << "permission bits kept";
}

// A temporary file whose lock another run holds is that run's, still being written;
// one whose lock is free was left by a run that was killed.
TEST(FileChannel, ReplaceRemovesOnlyLeftoversNoLiveRunHolds) {
  Fixture f;
  const std::string path = f.dir / "FILES.BBS";
  WriteBytes(path, "old\r\n");
  WriteBytes(f.dir / ".FILES.BBS.tolv-Dead01", "left by a killed run");
  WriteBytes(f.dir / ".FILES.BBS.tolv-Live01", "a live run's");
  // A flock belongs to the open file and not to the process, so a lock taken here through its own
  // descriptor also stands against the channel, though both run in one process.
  int held = ::open((f.dir / ".FILES.BBS.tolv-Live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, ::flock(held, LOCK_EX));

  f.files.OpenFile(path, 1, OpenMode::kReplace);
  f.Print(1, "new\r\n");
  f.files.CloseFile(1);
  ::close(held);
  EXPECT_EQ((std::vector<std::string>{".FILES.BBS.tolv-Live01", "FILES.BBS"}),
            NamesIn(f.dir.path()));
  EXPECT_EQ("a live run's", ReadBytes(f.dir / ".FILES.BBS.tolv-Live01"));
}

TEST(FileChannel, ListingReplacesAFileAndWritesADeviceDirectly) {
  Fixture f;
  const std::string path = f.dir / "LIST.TXT";
  WriteBytes(path, "last night's");
  ::chmod(path.c_str(), 0640);
  f.files.OpenFile(f.dir / "list.txt", 1, OpenMode::kListing);
  f.files.OpenFile(f.dir / "NEW.TXT", 2, OpenMode::kListing);
  f.files.OpenFile("/dev/null", 3, OpenMode::kListing);
  // kListing is settled when the file is opened: a regular or missing file becomes a replacement,
  // a device plain output, because renaming a file over a device node would destroy it.
  EXPECT_EQ(OpenMode::kReplace, f.files.Channel(1).mode());
  EXPECT_EQ(OpenMode::kReplace, f.files.Channel(2).mode());
  EXPECT_EQ(OpenMode::kOutput, f.files.Channel(3).mode());
  f.Print(1, std::string(FileChannel::kBlockSize + 10, 'n'));
  f.Print(2, "new");
  f.Print(3, "into the device");
  EXPECT_EQ("last night's", ReadBytes(path)) << "nothing lands before the close";
  EXPECT_FALSE(fs::exists(f.dir / "NEW.TXT")) << "nor is created";
  EXPECT_EQ(3u, NamesIn(f.dir.path()).size()) << "LIST.TXT and two temporary files";

  f.files.CloseFiles({1, 2, 3});
  EXPECT_EQ(std::string(FileChannel::kBlockSize + 10, 'n'), ReadBytes(path));
  EXPECT_EQ("new", ReadBytes(f.dir / "NEW.TXT"));
  EXPECT_EQ((std::vector<std::string>{"LIST.TXT", "NEW.TXT"}), NamesIn(f.dir.path()));
  struct stat info;
  ASSERT_EQ(0, ::stat(path.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777) << "permission bits kept";
  EXPECT_EQ(0u, f.files.openCount());

  f.files.OpenFile(path, 1, OpenMode::kListing);
  // Both listings are abandoned: LIST.TXT keeps the text of the run before, OTHER.TXT is not
  // created, and no temporary file stays.
  f.files.OpenFile(f.dir / "OTHER.TXT", 2, OpenMode::kListing);
  f.Print(1, "of a run that fails");
  f.files.AbandonAll();
  EXPECT_EQ(std::string(FileChannel::kBlockSize + 10, 'n'), ReadBytes(path));
  EXPECT_EQ((std::vector<std::string>{"LIST.TXT", "NEW.TXT"}), NamesIn(f.dir.path()));
}

// A replacement told to wait for its target to stay as it was read does not land on
// a file that another program changed meanwhile.
TEST(FileChannel, ReplaceOnlyIfStillLeavesAChangedFileAlone) {
  Fixture f;
  const std::string path = f.dir / "FILES.BBS";
  WriteBytes(path, "B.ZIP two\r\nA.ZIP one\r\n");
  f.files.OpenFile(path, 1, OpenMode::kInput);
  // The version is taken from the channel that reads the file, while it is open, so it stands for
  // the text the caller saw.
  const FileVersion read = f.files.Channel(1).version();
  f.files.CloseFile(1);

  f.files.OpenFile(path, 1, OpenMode::kReplace);
  f.files.Channel(1).ReplaceOnlyIfStill(read);
  f.Print(1, "A.ZIP one\r\nB.ZIP two\r\n");
  EXPECT_TRUE(f.files.CloseFile(1)) << "unchanged: it lands";
  EXPECT_EQ("A.ZIP one\r\nB.ZIP two\r\n", ReadBytes(path));

  f.files.OpenFile(path, 1, OpenMode::kInput);
  const FileVersion again = f.files.Channel(1).version();
  f.files.CloseFile(1);
  // The rewrite put a new file in place, so the old version no longer fits and has to be read
  // again before the next rewrite.
  EXPECT_FALSE(again == read) << "a new file";
  f.files.OpenFile(path, 1, OpenMode::kReplace);
  f.files.Channel(1).ReplaceOnlyIfStill(again);
  f.Print(1, "the rewrite\r\n");
  // Stands for another program that writes between the reading and the close. CloseFile then
  // answers false and drops the rewrite, so the appended line survives.
  std::ofstream(path, std::ios::app | std::ios::binary) << "C.ZIP appended\r\n";
  EXPECT_FALSE(f.files.CloseFile(1)) << "changed since it was read";
  EXPECT_EQ("A.ZIP one\r\nB.ZIP two\r\nC.ZIP appended\r\n", ReadBytes(path));
  EXPECT_EQ((std::vector<std::string>{"FILES.BBS"}), NamesIn(f.dir.path())) << "no temporary file";
}

// Every name in the folder and below, hidden ones included, with its inode, last-write
// time and bytes: what a run that changes nothing leaves as it was.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info;
    // lstat, so that a link is described itself and not through its target.
    EXPECT_EQ(0, ::lstat(entry.path().c_str(), &info));
    // Keyed by the path below the folder. The folder itself has no entry, so a change of its own
    // time does not show.
    std::string& shown = tree[entry.path().lexically_relative(folder).string()];
    shown = std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
            std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_mode);
    // is_regular_file follows a link, hence the second test: bytes are read from real files and
    // not through a link.
    if (entry.is_regular_file() && !entry.is_symlink()) shown += " " + ReadBytes(entry.path());
  }
  return tree;
}

// A dry run: an append and a rewrite are made in memory, and a later reading of the
// file reads what they left, so an area listed twice sees the first one's changes;
// a listing is neither created nor written, only counted.
TEST(FileChannel, DryRunKeepsEveryChangeInMemory) {
  Fixture f;
  f.files.ChangeNothing();
  const std::string path = f.dir / "UP/FILES.BBS";
  WriteBytes(path, "B.ZIP two\r\n\x1a");
  WriteBytes(f.dir / "UP/SAME.BBS", "kept\r\n");
  WriteBytes(f.dir / "LIST.TXT", "last night's");
  // Taken once the files are set up and compared after the dry run; the inodes and times catch
  // even a write that put the same bytes back.
  const auto before = Snapshot(f.dir.path());

  // Another spelling of path: the text kept in memory must be found again under the real name,
  // whichever spelling opened it.
  f.files.OpenFile(f.dir / "up/files.bbs", 1, OpenMode::kAppend);
  f.Print(1, "A.ZIP one");
  PrintText(f.files.Channel(1), "", Ending::kEndLine);
  EXPECT_TRUE(f.files.CloseFile(1));
  f.files.OpenFile(path, 1, OpenMode::kInput);
  // Taken from the text in memory, since the append never reached the disk; it must fit the next
  // replacement just as a disk file's version would.
  const FileVersion read = f.files.Channel(1).version();
  EXPECT_EQ("B.ZIP two", ReadLine(f.files.Channel(1)));
  EXPECT_EQ("A.ZIP one", ReadLine(f.files.Channel(1)));
  EXPECT_TRUE(AtEndOfFile(f.files.Channel(1))) << "the Ctrl-Z was written over";
  f.files.CloseFile(1);

  f.files.OpenFile(path, 1, OpenMode::kReplace);
  f.files.Channel(1).ReplaceOnlyIfStill(read);
  f.Print(1, "A.ZIP one\r\nB.ZIP two\r\n");
  EXPECT_TRUE(f.files.CloseFile(1)) << "the text in memory is the one that was read";
  f.files.OpenFile(path, 1, OpenMode::kReplace);
  // read fitted until the rewrite above and is out of date now, so this close must be refused
  // though the file on the disk never changed.
  f.files.Channel(1).ReplaceOnlyIfStill(read);
  f.Print(1, "written over a text it never read");
  EXPECT_FALSE(f.files.CloseFile(1)) << "changed since it was read, by the rewrite before";
  EXPECT_EQ("A.ZIP one", ReadWhole(f.files, path));

  f.files.OpenFile(f.dir / "UP/SAME.BBS", 1, OpenMode::kReplace);
  f.Print(1, "kept\r\n");
  EXPECT_TRUE(f.files.CloseFile(1));

  f.files.OpenFile(f.dir / "LIST.TXT", 1, OpenMode::kListing);
  f.files.OpenFile(f.dir / "NEW.TXT", 2, OpenMode::kListing);
  // On Linux a write to /dev/full fails for lack of space, so a single byte sent there would show
  // as a failure.
  f.files.OpenFile("/dev/full", 3, OpenMode::kListing);
  f.Print(1, std::string(FileChannel::kBlockSize + 10, 'n'));
  f.Print(2, "new");
  f.Print(3, "never written into the device, which is full");
  EXPECT_EQ(static_cast<std::int64_t>(FileChannel::kBlockSize + 10),
            f.files.Channel(1).bytesWritten());
  EXPECT_EQ(3, f.files.Channel(2).bytesWritten());
  f.files.CloseFiles({1, 2, 3});

  EXPECT_EQ(before, Snapshot(f.dir.path())) << "nothing on the disk changed";
  const std::vector<DryRunChange> changes = f.files.DryRunChanges();
  ASSERT_EQ(1u, changes.size()) << "SAME.BBS kept its text";
  EXPECT_EQ(path, changes[0].path);
  // The two changes are reported as one: before is the text on the disk, after is what the last
  // accepted close left.
  EXPECT_EQ("B.ZIP two\r\n\x1a", changes[0].before);
  EXPECT_EQ("A.ZIP one\r\nB.ZIP two\r\n", changes[0].after);

  // What a real run is refused, a dry run is refused as well.
  WriteBytes(f.dir / "RO.BBS", "read-only\r\n");
  ::chmod((f.dir / "RO.BBS").c_str(), 0444);
  EXPECT_EQ(75, FailureOf([&] { f.files.OpenFile(f.dir / "RO.BBS", 1, OpenMode::kAppend); }));
  // A rename needs write permission in the folder and not on the old file, so the system alone
  // would let a replacement through; the refusal has to come from the opening.
  EXPECT_EQ(75, FailureOf([&] { f.files.OpenFile(f.dir / "RO.BBS", 1, OpenMode::kReplace); }));
  fs::create_directory(f.dir / "DIR.TXT");
  EXPECT_EQ(54, FailureOf([&] { f.files.OpenFile(f.dir / "DIR.TXT", 1, OpenMode::kListing); }));
}

// The inode tells whether the name still leads to the same file, the time in nanoseconds whether
// that file was written.
struct Stat {
  ino_t inode;
  std::int64_t modified;
};
Stat StatOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(0, ::stat(path.c_str(), &info)) << path;
  return {info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

// No change, no write: a rewrite or a listing whose new text is the old one leaves the
// file as it was, the same file with the same time; one that differs in a single byte
// replaces it.
TEST(FileChannel, NewTextThatIsTheOldLeavesTheFileAlone) {
  Fixture f;
  const std::string bbs = f.dir / "FILES.BBS";
  const std::string list = f.dir / "LIST.TXT";
  // Longer than a block, so that comparing the first block is not enough to find the texts equal
  // or, below, different.
  const std::string text = "A.ZIP one\r\n" + std::string(FileChannel::kBlockSize, 'x') + "\r\n";
  WriteBytes(bbs, text);
  WriteBytes(list, text);
  const Stat bbsBefore = StatOf(bbs);
  const Stat listBefore = StatOf(list);

  f.files.OpenFile(bbs, 1, OpenMode::kInput);
  const FileVersion read = f.files.Channel(1).version();
  f.files.CloseFile(1);
  f.files.OpenFile(bbs, 1, OpenMode::kReplace);
  f.files.Channel(1).ReplaceOnlyIfStill(read);
  f.Print(1, text);
  f.files.OpenFile(list, 2, OpenMode::kListing);
  f.Print(2, text);
  const std::vector<std::string> during = NamesIn(f.dir.path());
  ASSERT_EQ(3u, during.size()) << "the listing's text waits beside it, the rewrite's in memory";
  EXPECT_EQ(".LIST.TXT.tolv-", during[0].substr(0, 15));
  EXPECT_TRUE(f.files.CloseFile(1));
  f.files.CloseFiles({2});
  EXPECT_EQ((std::vector<std::string>{"FILES.BBS", "LIST.TXT"}), NamesIn(f.dir.path()));
  for (const auto& [path, was] : {std::pair{bbs, bbsBefore}, std::pair{list, listBefore}}) {
    EXPECT_EQ(was.inode, StatOf(path).inode) << path;
    EXPECT_EQ(was.modified, StatOf(path).modified) << path;
    EXPECT_EQ(text, ReadBytes(path));
  }

  std::string changed = text;
  // The last x before the CR LF, which lies beyond the first block.
  changed[changed.size() - 3] = 'y';
  // Held open, the old files keep their inodes from being given to the new ones.
  const int oldBbs = ::open(bbs.c_str(), O_RDONLY | O_CLOEXEC);
  const int oldList = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
  f.files.OpenFile(bbs, 1, OpenMode::kReplace);
  f.Print(1, changed);
  f.files.CloseFile(1);
  f.files.OpenFile(list, 2, OpenMode::kListing);
  f.Print(2, changed);
  f.files.CloseFiles({2});
  for (const auto& [path, was] : {std::pair{bbs, bbsBefore}, std::pair{list, listBefore}}) {
    EXPECT_NE(was.inode, StatOf(path).inode) << path;
    EXPECT_EQ(changed, ReadBytes(path));
  }
  ::close(oldBbs);
  ::close(oldList);
  EXPECT_EQ((std::vector<std::string>{"FILES.BBS", "LIST.TXT"}), NamesIn(f.dir.path()));
}

// BACKUP: the file as it stood before the first change of the run, kept once per file
// and run: an append copies it before its first byte, a rewrite links the old file
// before its rename. Nothing is kept when nothing changes.
TEST(FileChannel, BackupKeepsTheFileAsItWasBeforeTheFirstChange) {
  Fixture f;
  const std::string bbs = f.dir / "FILES.BBS";
  const std::string bak = f.dir / "FILES.BAK";
  WriteBytes(bbs, "A.ZIP one\r\n");
  ::chmod(bbs.c_str(), 0640);
  WriteBytes(bak, "an older backup");
  WriteBytes(f.dir / ".FILES.BAK.tolv-Dead01", "left by a killed run");
  // KeepBackup comes after the opening and before the first print, as the copy has to be made
  // before the first appended byte. The channels are a parameter because a new FileChannels stands
  // for a new run.
  auto append = [&](FileChannels& files, const std::string& text) {
    files.OpenFile(bbs, 1, OpenMode::kAppend);
    files.KeepBackup(1, f.dir / "files.bak");
    PrintText(files.Channel(1), text);
    files.CloseFile(1);
  };
  // True from the close means that the text is in place, also when it was the old text and nothing
  // was written.
  auto rewrite = [&](FileChannels& files, const std::string& text) {
    files.OpenFile(bbs, 1, OpenMode::kInput);
    const FileVersion read = files.Channel(1).version();
    files.CloseFile(1);
    files.OpenFile(bbs, 1, OpenMode::kReplace);
    files.Channel(1).ReplaceOnlyIfStill(read);
    files.KeepBackup(1, f.dir / "FILES.BAK");
    PrintText(files.Channel(1), text);
    return files.CloseFile(1);
  };

  // An empty append writes no byte, so the older backup stays; the stale temporary file is cleared
  // all the same.
  append(f.files, "");
  EXPECT_EQ("an older backup", ReadBytes(bak)) << "nothing appended, nothing kept";
  EXPECT_EQ((std::vector<std::string>{"FILES.BAK", "FILES.BBS"}), NamesIn(f.dir.path()))
      << "the leftover is removed";
  append(f.files, "B.ZIP two\r\n");
  EXPECT_EQ("A.ZIP one\r\n", ReadBytes(bak));
  EXPECT_EQ(fs::perms(0640), fs::status(bak).permissions()) << "the permission bits of FILES.BBS";
  // The second change of the same run. Taking a backup here would replace the text from before the
  // run with one the run had made.
  rewrite(f.files, "C.ZIP three\r\n");
  EXPECT_EQ("C.ZIP three\r\n", ReadBytes(bbs));
  EXPECT_EQ("A.ZIP one\r\n", ReadBytes(bak)) << "once per run: the file before the run";

  // The next run: a rewrite that changes nothing keeps nothing; one that changes the
  // file gives the old file the backup's name.
  {
    FileChannels run(f.directories);
    EXPECT_TRUE(rewrite(run, "C.ZIP three\r\n"));
    EXPECT_EQ("A.ZIP one\r\n", ReadBytes(bak));
    // The inode of the file about to be replaced must turn up under the backup's name: the old
    // file is linked, not copied.
    const ino_t old = StatOf(bbs).inode;
    EXPECT_TRUE(rewrite(run, "D.ZIP four\r\n"));
    EXPECT_EQ("C.ZIP three\r\n", ReadBytes(bak));
    EXPECT_EQ(old, StatOf(bak).inode) << "a hard link of the old file";
    EXPECT_EQ(fs::perms(0640), fs::status(bbs).permissions());
  }
  EXPECT_EQ((std::vector<std::string>{"FILES.BAK", "FILES.BBS"}), NamesIn(f.dir.path()));

  // A FILES.BBS with another name as well (another area's) goes on changing under that
  // name: its backup is a copy.
  fs::create_hard_link(bbs, f.dir / "OTHER.BBS");
  {
    // The rewrite gives FILES.BBS a new inode while OTHER.BBS keeps the old one. A linked backup
    // would share it, and the line appended below through OTHER.BBS would then appear in the
    // backup.
    FileChannels run(f.directories);
    EXPECT_TRUE(rewrite(run, "D.ZIP four, rewritten\r\n"));
  }
  EXPECT_EQ("D.ZIP four\r\n", ReadBytes(bak));
  EXPECT_NE(StatOf(f.dir / "OTHER.BBS").inode, StatOf(bak).inode);
  std::ofstream(f.dir / "OTHER.BBS", std::ios::app | std::ios::binary) << "E.ZIP other area\r\n";
  EXPECT_EQ("D.ZIP four\r\n", ReadBytes(bak));
  fs::remove(f.dir / "OTHER.BBS");

  // A symbolic link named FILES.BAK is replaced itself, never written through; a
  // directory, device or FIFO of that name is refused before FILES.BBS changes.
  WriteBytes(f.dir / "OUTSIDE", "not the board's");
  fs::remove(bak);
  fs::create_symlink(f.dir / "OUTSIDE", bak);
  {
    FileChannels run(f.directories);
    // The backup holds the text from before this append, and OUTSIDE, where the link led, keeps
    // its own.
    append(run, "E.ZIP five\r\n");
  }
  EXPECT_FALSE(fs::is_symlink(bak));
  EXPECT_EQ("D.ZIP four, rewritten\r\n", ReadBytes(bak));
  EXPECT_EQ("not the board's", ReadBytes(f.dir / "OUTSIDE"));
  fs::remove(bak);
  fs::create_directory(bak);
  const std::string now = ReadBytes(bbs);
  for (bool dryRun : {false, true}) {
    FileChannels run(f.directories);
    // The dry run must meet the same refusal, or it would promise a change that the real run
    // cannot make.
    if (dryRun) run.ChangeNothing();
    EXPECT_EQ(54, FailureOf([&] { append(run, "F.ZIP six\r\n"); })) << dryRun;
    // The failure skips the CloseFile in append, so number 1 is freed here for the rewrite.
    run.AbandonAll();
    EXPECT_EQ(54, FailureOf([&] { rewrite(run, "G.ZIP seven\r\n"); })) << dryRun;
    run.AbandonAll();
    EXPECT_EQ(now, ReadBytes(bbs)) << dryRun;
  }
  EXPECT_EQ((std::vector<std::string>{"FILES.BAK", "FILES.BBS", "OUTSIDE"}), NamesIn(f.dir.path()));
}

TEST(FileChannel, AbandonedReplaceLeavesTheOldFileAlone) {
  Fixture f;
  const std::string path = f.dir / "files.bbs";
  WriteBytes(path, "old\r\n");
  // The name is opened in capitals and the file on the disk is in small letters; abandoning leaves
  // that file with its text and spelling and drops the 1500 bytes.
  f.files.OpenFile(f.dir / "FILES.BBS", 1, OpenMode::kReplace);
  f.Print(1, std::string(1500, 'n'));
  f.files.AbandonAll();
  EXPECT_EQ("old\r\n", ReadBytes(path));
  EXPECT_EQ((std::vector<std::string>{"files.bbs"}), NamesIn(f.dir.path()));
  EXPECT_EQ(0u, f.files.openCount());
}

TEST(FileChannel, AbandonWritesOutWhatWasPrinted) {
  Fixture f;
  WriteBytes(f.dir / "OLD.TXT", "old text\r\n");
  f.files.OpenFile(f.dir / "LIST.TXT", 1, OpenMode::kOutput);
  f.files.OpenFile(f.dir / "OLD.TXT", 2, OpenMode::kAppend);
  f.Print(1, "listed");
  f.Print(2, "added");
  // Output and append work on the file itself, so abandoning them writes out what is still in
  // memory, whereas the text of a replacement is thrown away.
  f.files.AbandonAll();
  EXPECT_EQ("listed", ReadBytes(f.dir / "LIST.TXT"));
  EXPECT_EQ("old text\r\nadded", ReadBytes(f.dir / "OLD.TXT"));
}

TEST(FileChannel, FileNumbers) {
  Fixture f;
  EXPECT_EQ(1, f.files.NextFreeFileNumber());
  for (const char* name : {"A", "B", "C"}) {
    int number = f.files.NextFreeFileNumber();
    f.files.OpenFile(f.dir / name, number, OpenMode::kOutput);
  }
  EXPECT_EQ(4, f.files.NextFreeFileNumber());
  f.files.CloseFile(2);
  // The lowest free number is given, so the gap left by 2 is filled before 4 is used.
  EXPECT_EQ(2, f.files.NextFreeFileNumber());
  f.files.CloseFile(2);  // not open: nothing happens
  f.files.CloseFile(200);
  EXPECT_EQ(2u, f.files.openCount());

  // File numbers run from 1 to 255, and a number outside that range is refused before anything is
  // created on the disk.
  for (int number : {0, -1, 256, 1000})
    EXPECT_EQ(52, FailureOf([&] { f.files.OpenFile(f.dir / "D", number, OpenMode::kOutput); }))
        << number;
  EXPECT_EQ(55, FailureOf([&] { f.files.OpenFile(f.dir / "D", 3, OpenMode::kOutput); }));
  WriteBytes(f.dir / "E", "e");
  // Number 1 is held by A, so even an existing, readable file cannot be opened under it.
  EXPECT_EQ(55, FailureOf([&] { f.files.OpenFile(f.dir / "E", 1, OpenMode::kInput); }));
  EXPECT_EQ(0, FailureOf([&] { f.files.OpenFile(f.dir / "E", 255, OpenMode::kInput); }));
  EXPECT_EQ(52, FailureOf([&] { f.files.Channel(7); }));
  EXPECT_EQ(3u, f.files.openCount());
  EXPECT_FALSE(fs::exists(f.dir / "D")) << "a refused opening creates nothing";
}

TEST(FileChannel, TwoSpellingsOfOneOutputFileAreTheSameFile) {
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  CurrentDirectory inside(dir.path());
  std::string back = dir / "sub/LIST.TXT";
  // Gives the full path in DOS form, to be tried behind a drive letter.
  for (char& c : back)
    if (c == '/') c = '\\';
  const struct {
    const char* first;
    OpenMode firstMode;
    std::string second;
    OpenMode secondMode;
    // Failure 55 comes when the second opening writes to a file that is already open, if only for
    // reading. An input opening that comes second is let through, even for a file being written,
    // so the order of the two matters.
    int failure;
  } cases[] = {
      {"sub/LIST.TXT", OpenMode::kOutput, "sub/list.txt", OpenMode::kOutput, 55},
      {"sub/LIST.TXT", OpenMode::kOutput, "SUB\\LIST.TXT", OpenMode::kAppend, 55},
      {"sub/LIST.TXT", OpenMode::kOutput, "./sub/./List.Txt", OpenMode::kOutput, 55},
      {"sub/LIST.TXT", OpenMode::kOutput, ".\\SUB\\LIST.TXT", OpenMode::kReplace, 55},
      {"sub/LIST.TXT", OpenMode::kOutput, "C:" + back, OpenMode::kOutput, 55},
      {"sub/LIST.TXT", OpenMode::kAppend, dir / "sub/../sub/list.txt", OpenMode::kOutput, 55},
      {"sub/LIST.TXT", OpenMode::kOutput, "c:sub\\LIST.TXT", OpenMode::kOutput, 55},
      {"sub/LIST.TXT", OpenMode::kInput, "SUB/LIST.TXT", OpenMode::kOutput, 55},
      {"sub/LIST.TXT", OpenMode::kOutput, "sub/LIST.TXT", OpenMode::kInput, 0},
      {"sub/LIST.TXT", OpenMode::kInput, "sub/LIST.TXT", OpenMode::kInput, 0},
      {"sub/LIST.TXT", OpenMode::kOutput, "sub/OTHER.TXT", OpenMode::kOutput, 0},
  };
  for (const auto& c : cases) {
    WriteBytes(dir / "sub/LIST.TXT", "x");
    DirectoryCache directories;
    FileChannels files(directories);
    files.OpenFile(c.first, 1, c.firstMode);
    EXPECT_EQ(c.failure, FailureOf([&] { files.OpenFile(c.second, 2, c.secondMode); })) << c.second;
    EXPECT_EQ(c.failure == 0 ? 2u : 1u, files.openCount()) << c.second;
  }
}

TEST(FileChannel, RefusedNames) {
  Fixture f;
  WriteBytes(f.dir / "ok.txt", "x");
  std::vector<std::string> names = {"", "\x01", "A\tB"};
  // One name per refused character; the colon is tried apart, since it may follow a drive letter.
  for (char c : std::string("\"+,;<=>[]|*?"))
    names.push_back(f.dir / (std::string("A") + c + "B.TXT"));
  // A colon is taken only after a single letter at the start: here it follows two letters or a
  // digit, or comes twice.
  for (const char* colon : {"AB:C", "1:X", "C::X", "X:Y:Z"}) names.push_back(colon);
  // The 256 letters alone pass the 255 bytes that Linux file systems commonly allow for one name.
  names.push_back(f.dir / (std::string(256, 'n') + ".TXT"));
  for (const std::string& name : names)
    for (OpenMode mode : {OpenMode::kInput, OpenMode::kOutput, OpenMode::kAppend})
      EXPECT_EQ(64, FailureOf([&] { f.files.OpenFile(name, 1, mode); })) << name;
  EXPECT_EQ(0u, f.files.openCount());
  EXPECT_EQ(1, f.files.NextFreeFileNumber());
  EXPECT_EQ((std::vector<std::string>{"ok.txt"}), NamesIn(f.dir.path()));
  // The drive letter is dropped from a full path and the rest is found whatever its case.
  EXPECT_EQ(0,
            FailureOf([&] { f.files.OpenFile("C:" + (f.dir / "OK.TXT"), 1, OpenMode::kInput); }));
}

TEST(FileChannel, OpeningFailures) {
  Fixture f;
  WriteBytes(f.dir / "FILE.TXT", "x");
  WriteBytes(f.dir / "RO.TXT", "read only");
  ::chmod((f.dir / "RO.TXT").c_str(), 0444);
  WriteBytes(f.dir / "RX.TXT", "read only");
  ::chmod((f.dir / "RX.TXT").c_str(), 0555);
  fs::create_directories(f.dir.path() / "sub");
  using M = OpenMode;
  const struct {
    std::string name;
    OpenMode mode;
    // A missing folder gives 76 in the four modes tried, a missing file 53 for input. A directory
    // in place of the file gives 75 for output and 54 for input, append and replace. A read-only
    // file gives 75 when opened for writing, also for replace, which would not need to write into
    // the old file.
    int failure;
  } cases[] = {
      {f.dir / "NODIR/X.TXT", M::kInput, 76},
      {f.dir / "NODIR/X.TXT", M::kOutput, 76},
      {f.dir / "NODIR/X.TXT", M::kAppend, 76},
      {f.dir / "NODIR/X.TXT", M::kReplace, 76},
      {f.dir / "FILE.TXT/X.TXT", M::kOutput, 76},
      {f.dir / "MISSING.TXT", M::kInput, 53},
      {f.dir / "sub", M::kInput, 54},
      {f.dir / "sub", M::kOutput, 75},
      {f.dir / "SUB", M::kAppend, 54},
      {f.dir / "sub", M::kReplace, 54},
      {f.dir / "sub/", M::kOutput, 75},
      {f.dir / "RO.TXT", M::kOutput, 75},
      {f.dir / "RO.TXT", M::kAppend, 75},
      {f.dir / "ro.txt", M::kReplace, 75},
      {f.dir / "RX.TXT", M::kOutput, 75},
      {f.dir / "RO.TXT", M::kInput, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure, FailureOf([&] { f.files.OpenFile(c.name, 1, c.mode); })) << c.name;
    EXPECT_EQ(0, FailureOf([&] { f.files.CloseFile(1); })) << c.name;
  }
  EXPECT_EQ("read only", ReadBytes(f.dir / "RO.TXT"));
  EXPECT_EQ((std::vector<std::string>{"FILE.TXT", "RO.TXT", "RX.TXT", "sub"}),
            NamesIn(f.dir.path()));
  EXPECT_TRUE(fs::is_empty(f.dir.path() / "sub"));
}

// A FIFO would block the run, a device read without end or be renamed over: what is
// read, appended to or replaced must be a regular file. A listing may be any file, but
// opening it never waits for a reader.
TEST(FileChannel, OnlyRegularFilesAreReadAppendedToOrReplaced) {
  ::alarm(20);  // a blocked open is a failure, not a hang
  Fixture f;
  ASSERT_EQ(0, ::mkfifo((f.dir / "FIFO").c_str(), 0666));
  int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = f.dir / "SOCKET";
  // sun_path is a short fixed array. The path must be shorter than it, so that the zeroed rest
  // ends the string.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(0, ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address));
  fs::create_symlink("/dev/null", f.dir.path() / "NULL");
  fs::create_symlink("FIFO", f.dir.path() / "TOFIFO");
  // Only a device node of the test's own may be offered for replacing.
  const bool ownDevice = ::mknod((f.dir / "DEVICE").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  using M = OpenMode;
  struct Case {
    std::string name;
    OpenMode mode;
    int failure;
  };
  // A FIFO opened for output with no reader gives 68 at once instead of waiting. The link to
  // /dev/null is refused for input and append but may be opened for output, since a listing may go
  // to a device.
  std::vector<Case> cases = {
      {f.dir / "FIFO", M::kInput, 54},     {f.dir / "FIFO", M::kAppend, 54},
      {f.dir / "FIFO", M::kReplace, 54},   {f.dir / "TOFIFO", M::kInput, 54},
      {f.dir / "TOFIFO", M::kReplace, 54}, {f.dir / "SOCKET", M::kInput, 54},
      {f.dir / "SOCKET", M::kAppend, 54},  {f.dir / "SOCKET", M::kReplace, 54},
      {f.dir / "NULL", M::kInput, 54},     {f.dir / "NULL", M::kAppend, 54},
      {f.dir / "FIFO", M::kOutput, 68},    {f.dir / "NULL", M::kOutput, 0},
  };
  // Making a device node takes a privilege the test may not have; without it these cases are left
  // out and the rest still run.
  if (ownDevice) {
    cases.push_back({f.dir / "DEVICE", M::kInput, 54});
    cases.push_back({f.dir / "DEVICE", M::kAppend, 54});
    cases.push_back({f.dir / "DEVICE", M::kReplace, 54});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(c.failure, FailureOf([&] { f.files.OpenFile(c.name, 1, c.mode); })) << c.name;
    EXPECT_EQ(0, FailureOf([&] { f.files.CloseFile(1); })) << c.name;
  }
  struct stat info;
  // lstat looks at the name itself: a replacement that had gone through would show a regular file
  // here.
  ASSERT_EQ(0, ::lstat((f.dir / "FIFO").c_str(), &info));
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(0, ::lstat((f.dir / "SOCKET").c_str(), &info));
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  if (ownDevice) {
    ASSERT_EQ(0, ::lstat((f.dir / "DEVICE").c_str(), &info));
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
  std::vector<std::string> names = {"FIFO", "NULL", "SOCKET", "TOFIFO"};
  if (ownDevice) names.insert(names.begin(), "DEVICE");
  EXPECT_EQ(names, NamesIn(f.dir.path()));
  ::close(server);
  ::alarm(0);
}

TEST(FileChannel, ExistingComponentsAreFoundWhateverTheirCase) {
  Fixture f;
  // Names that differ in case alone need a file system that tells them apart.
  WriteBytes(f.dir / "Up/X.TXT", "Up");
  WriteBytes(f.dir / "up/X.TXT", "up");
  WriteBytes(f.dir / "Areas/Files.Bbs", "mixed");
  WriteBytes(f.dir / "Two/files.bbs", "lower");
  WriteBytes(f.dir / "Two/FILES.BBS", "upper");
  WriteBytes(f.dir / "Three/fILES.bbs", "fILES");
  WriteBytes(f.dir / "Three/Files.BBS", "Files");
  const struct {
    const char* name;
    // An exact match wins. Otherwise the match that comes first in byte order is taken, capitals
    // before small letters: Files.bbs leads to FILES.BBS and not files.bbs, and uP to Up and not
    // up.
    const char* text;
  } cases[] = {
      {"AREAS/FILES.BBS", "mixed"}, {"areas\\files.bbs", "mixed"},
      {"Two/FILES.BBS", "upper"},   {"two/files.bbs", "lower"},
      {"TWO/Files.bbs", "upper"},   {"Three/FILES.BBS", "Files"},
      {"UP/X.TXT", "Up"},           {"up/x.txt", "up"},
      {"Up/x.txt", "Up"},           {"uP/X.TXT", "Up"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, ReadWhole(f.files, f.dir / c.name)) << c.name;

  // Writing follows the same lookup, so the append goes into Files.Bbs and no second file appears
  // in capitals.
  f.files.OpenFile(f.dir / "AREAS/FILES.BBS", 1, OpenMode::kAppend);
  f.Print(1, "+");
  f.files.CloseFile(1);
  EXPECT_EQ((std::vector<std::string>{"Files.Bbs"}), NamesIn(f.dir.path() / "Areas"));
  EXPECT_EQ("mixed+", ReadBytes(f.dir / "Areas/Files.Bbs"));
}

TEST(FileChannel, PrintingIntoAnInputFileIsBadFileMode) {
  Fixture f;
  WriteBytes(f.dir / "IN.TXT", "abc\r\n");
  f.files.OpenFile(f.dir / "IN.TXT", 1, OpenMode::kInput);
  EXPECT_EQ(54, FailureOf([&] { f.Print(1, "x"); }));
  f.files.CloseFile(1);
  EXPECT_EQ("abc\r\n", ReadBytes(f.dir / "IN.TXT"));
}

TEST(FileChannel, OperatingSystemErrorsBecomeFailures) {
  using O = OsOperation;
  const struct {
    int error;
    // The same error can mean different things: ENOENT gives 53 for input, but 76 for output and
    // append, where a missing file would be created and so the folder must be what is missing.
    // EINVAL gives 67 for output and 75 for append and write.
    OsOperation operation;
    int failure;
  } cases[] = {
      {ENOENT, O::kOpenInput, 53},
      {ENOENT, O::kOpenOutput, 76},
      {ENOENT, O::kOpenAppend, 76},
      {ENOTDIR, O::kOpenInput, 76},
      {ENOTDIR, O::kOpenOutput, 76},
      {EACCES, O::kOpenInput, 75},
      {EACCES, O::kOpenOutput, 75},
      {EACCES, O::kOpenAppend, 75},
      {EPERM, O::kOpenOutput, 75},
      {EISDIR, O::kOpenOutput, 75},
      {EISDIR, O::kOpenAppend, 75},
      {EROFS, O::kOpenOutput, 70},
      {EROFS, O::kOpenAppend, 70},
      {EROFS, O::kWrite, 70},
      {ENOSPC, O::kWrite, 61},
      {EDQUOT, O::kWrite, 61},
      {EFBIG, O::kWrite, 61},
      {EIO, O::kRead, 57},
      {EIO, O::kWrite, 57},
      {EIO, O::kOpenInput, 57},
      {ENAMETOOLONG, O::kOpenInput, 64},
      {ENAMETOOLONG, O::kOpenOutput, 64},
      {EMFILE, O::kOpenInput, 67},
      {EMFILE, O::kOpenOutput, 67},
      {EMFILE, O::kOpenAppend, 67},
      {ENFILE, O::kOpenInput, 67},
      {ENFILE, O::kRead, 67},
      {ENOENT, O::kReadDirectory, 76},
      {ENOTDIR, O::kReadDirectory, 76},
      {EACCES, O::kReadDirectory, 75},
      {EIO, O::kReadDirectory, 57},
      {EMFILE, O::kReadDirectory, 67},
      {ENFILE, O::kReadDirectory, 67},
      {EISDIR, O::kReadDirectory, 75},
      {ENAMETOOLONG, O::kReadDirectory, 64},
      {ENOMEM, O::kReadDirectory, 75},
      {EINVAL, O::kOpenOutput, 67},
      {EINVAL, O::kOpenAppend, 75},
      {EINVAL, O::kWrite, 75},
      {EBADF, O::kRead, 75},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.failure, static_cast<int>(FailureForError(c.error, c.operation)))
        << "errno " << c.error << ", operation " << static_cast<int>(c.operation);
}

}  // namespace
}  // namespace tolv

namespace tolv {
namespace {

// The directory search keeps what it read of a directory; whatever a channel writes
// there must show in the next search: a new size, a new file, a replaced file.
TEST(FileChannel, WritesShowInTheNextSearch) {
  Fixture f;
  WriteBytes(f.dir / "FILES.BBS", "abc");
  // Uses the same DirectoryCache as the channels, so their writes have to reach what the search
  // remembers.
  DirectorySearch search(f.directories);
  const std::string folder = f.dir / "";
  auto sizeOf = [&](const char* name) {
    // -1 keeps a file that is not found apart from an empty one.
    return search.FindFirst(folder, name) == kFound ? search.EntrySize() : -1;
  };
  // This search has to come before the writes: it fills the cache, and without it the next one
  // would read the folder fresh and prove nothing.
  ASSERT_EQ(3, sizeOf("FILES.BBS"));

  f.files.OpenFile(f.dir / "FILES.BBS", 1, OpenMode::kAppend);
  f.Print(1, "defg");
  f.files.CloseFile(1);
  EXPECT_EQ(7, sizeOf("FILES.BBS")) << "appended to";

  f.files.OpenFile(f.dir / "NEW.TXT", 1, OpenMode::kOutput);
  f.Print(1, "new");
  f.files.CloseFile(1);
  EXPECT_EQ(3, sizeOf("NEW.TXT")) << "created";

  f.files.OpenFile(f.dir / "FILES.BBS", 1, OpenMode::kReplace);
  f.Print(1, "x");
  f.files.CloseFile(1);
  EXPECT_EQ(1, sizeOf("FILES.BBS")) << "replaced";
}

}  // namespace
}  // namespace tolv
