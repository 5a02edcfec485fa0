/*
 * Runs DOS-style searches on real folders and compares the names, sizes, dates and error codes
 * with known answers. A typical test fills a temporary folder, begins a search with FindFirst,
 * steps on with FindNext while the result is kFound, and reads the current file through the Entry
 * methods. Searches share a DirectoryCache that keeps listings, so files must be on disk before
 * the first lookup unless Forget is called. Other tests use the cache alone to resolve file names,
 * keep found files for a joint status reading by a worker pool, or check path splitting and disk
 * space.
 */
#include "DOSKIT/directory_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/dos_paths.h"
#include "DOSKIT/worker_pool.h"
#include "base/failure.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tolv {
namespace {

namespace fs = std::filesystem;
using testing::CurrentDirectory;
using testing::MakeSparse;
using testing::SetModified;
using testing::TempDir;
using testing::WriteBytes;

// Every name a search yields, in the order it yields them; `last` gets the result that
// ended it.
std::vector<std::string> FoundNames(DirectorySearch& search, std::string_view directory,
                                    std::string_view pattern, int* last = nullptr) {
  // The loop stops at the first result other than kFound, so an empty list can mean no match or a
  // failed FindFirst; `last` tells the two apart.
  std::vector<std::string> names;
  int result = search.FindFirst(directory, pattern);
  while (result == kFound) {
    names.push_back(search.EntryName());
    result = search.FindNext();
  }
  if (last != nullptr) *last = result;
  return names;
}

// The folder's path as a DOS configuration could write it.
std::string DosForm(const fs::path& folder, bool upper, char separator, std::string_view drive) {
  // relative_path() drops the leading root, and the loop puts a separator before each component
  // instead. With "C:", upper case and a backslash, /tmp/ab becomes C:\TMP\AB\. The closing
  // separator marks the last component as a directory rather than the start of a pattern.
  std::string text(drive);
  for (const fs::path& component : folder.relative_path()) {
    text.push_back(separator);
    text += upper ? UpperCaseAscii(component.string()) : component.string();
  }
  text.push_back(separator);
  return text;
}

// Changes A to Z only, so the bytes of a UTF-8 letter in a path pass through untouched.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Sets TZ for the whole process and puts it back at the end of the scope. The C library's zone
// data is process-wide, so tests that use this must not run beside other threads that convert
// times.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the variable is changed.
    if (const char* old = std::getenv("TZ")) saved_ = old, hadOne_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Restores the earlier value, or removes the variable if there was none, then calls tzset again
  // so that the library's zone data follows the environment.
  ~ScopedTimeZone() {
    if (hadOne_)
      ::setenv("TZ", saved_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string saved_;
  // Tells a TZ that was not set from one set to an empty text, which saved_ alone could not do.
  bool hadOne_ = false;
};

// Gives each test a new folder, cache and search. The member order matters: search_ is built from
// cache_, so cache_ must be declared before it and is destroyed after it.
class DirectorySearchTest : public ::testing::Test {
 protected:
  // The trailing slash is needed. A search joins the directory text directly with the pattern, so
  // without the slash the folder's own name would become the beginning of the pattern.
  std::string Directory() const { return folder_.path().string() + "/"; }

  TempDir folder_;
  DirectoryCache cache_;
  DirectorySearch search_{cache_};
};

// A file counts when it is a regular file, or a link that leads to one, and its name does not
// begin with a dot. The folder holds one or more of each other kind, so a wrongly listed entry
// shows up in the exact lists below.
TEST_F(DirectorySearchTest, FindsOrdinaryFilesOnly) {
  WriteBytes(folder_ / "PLAIN.TXT", "plain");
  WriteBytes(folder_ / "LOCKED.TXT", "read-only");
  // Taking away write permission must not hide a file.
  fs::permissions(folder_ / "LOCKED.TXT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Three links with different ends: LINK.TXT reaches a regular file, DANGLE.TXT points to a name
  // that does not exist, and LOOP.TXT points to itself and can never be resolved.
  fs::create_symlink("PLAIN.TXT", folder_ / "LINK.TXT");
  fs::create_symlink("nowhere.txt", folder_ / "DANGLE.TXT");
  fs::create_symlink("LOOP.TXT", folder_ / "LOOP.TXT");
  fs::create_directory(folder_ / "SUB.DIR");
  fs::create_directory_symlink("SUB.DIR", folder_ / "DIRLINK");
  WriteBytes(folder_ / ".HIDDEN", "hidden");
  WriteBytes(folder_ / ".profile", "hidden");
  // Creation is asserted because the PIPE lookups below would pass without testing anything if the
  // pipe were not there.
  ASSERT_EQ(0, ::mkfifo((folder_ / "PIPE").c_str(), 0644));

  int last = -1;
  EXPECT_EQ((std::vector<std::string>{"LINK.TXT", "LOCKED.TXT", "PLAIN.TXT"}),
            FoundNames(search_, Directory(), "*.*", &last));
  EXPECT_EQ(kDosNoMoreFiles, last);
  EXPECT_EQ((std::vector<std::string>{"LINK.TXT", "LOCKED.TXT", "PLAIN.TXT"}),
            FoundNames(search_, Directory(), "????????.???"));

  // Asking for an entry by its own name must not get round the filter either. "D*" and "P*" have
  // no dot and so ask for a blank extension: they could reach DIRLINK and PIPE, but not the
  // ordinary file PLAIN.TXT.
  for (const char* name : {"SUB.DIR", "sub.dir", "DIRLINK", "DANGLE.TXT", "LOOP.TXT", ".HIDDEN",
                           ".profile", ".PROFILE", "PIPE", "*.DIR", "D*", "P*"}) {
    EXPECT_NE(kFound, search_.FindFirst(Directory(), name))
        << name << " found as " << search_.EntryName();
  }

  ASSERT_EQ(kFound, search_.FindFirst(Directory(), "LINK.TXT"));
  EXPECT_EQ(5, search_.EntrySize());  // the size of the file linked to
  // Asked for in lower case, and the size is that of the text "read-only", 9 bytes.
  ASSERT_EQ(kFound, search_.FindFirst(Directory(), "locked.txt"));
  EXPECT_EQ(9, search_.EntrySize());
}

TEST_F(DirectorySearchTest, ResultsInAscendingByteOrderOfDosNames) {
  // Created out of order, so the sorted result cannot come from the order of creation. The sort
  // goes by DOS name: "Release notes 2026.txt" stands under R as REL~KVHP.TXT, and a1.txt sorts as
  // A1.TXT.
  for (const char* name : {"b.txt", "Z.ZIP", "C.TXT", "~1", "a1.txt", "\xC3\x84rger.txt", "C", "_X",
                           "Release notes 2026.txt", "A.TXT"})
    WriteBytes(folder_ / name, name);
  int last = -1;
  // "." sorts before "1", a name before its longer forms, bytes from 128 up last.
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "A1.TXT", "B.TXT", "C", "C.TXT", "REL~KVHP.TXT",
                                      "Z.ZIP", "_X", "~1", "\xC3\x84RGER.TXT"}),
            FoundNames(search_, Directory(), "*.*", &last));
  EXPECT_EQ(kDosNoMoreFiles, last);
  // A finished search stays finished; asking again neither restarts it nor gives another result.
  EXPECT_EQ(kDosNoMoreFiles, search_.FindNext());
  EXPECT_EQ(kDosNoMoreFiles, search_.FindNext());
}

// A search that found nothing leaves no current entry, so FindNext reports the end and the entry
// name is empty.
TEST_F(DirectorySearchTest, EmptyDirectoryAndNoSearchYet) {
  EXPECT_EQ(kDosNoMoreFiles, search_.FindNext());  // nothing begun
  EXPECT_NE(kFound, search_.FindFirst(Directory(), "*.*"));
  EXPECT_EQ(kDosNoMoreFiles, search_.FindNext());
  EXPECT_EQ("", search_.EntryName());
}

TEST_F(DirectorySearchTest, PatternsAgainstTheFolder) {
  for (const char* name : {"C", "C.TXT", "a1.txt", "A.TXT", "FILE1.TXT", "FILE2.ZIP",
                           "Release notes 2026.txt", "RELEASE.DOC", "\xC3\x84rger.txt", "_X"})
    WriteBytes(folder_ / name, name);
  const struct {
    const char* pattern;
    std::vector<std::string> found;
  } cases[] = {
      {"*.*",
       {"A.TXT", "A1.TXT", "C", "C.TXT", "FILE1.TXT", "FILE2.ZIP", "RELEASE.DOC", "REL~KVHP.TXT",
        "_X", "\xC3\x84RGER.TXT"}},
      {"*", {"C", "_X"}},
      {"*.txt", {"A.TXT", "A1.TXT", "C.TXT", "FILE1.TXT", "REL~KVHP.TXT", "\xC3\x84RGER.TXT"}},
      {"a*.*", {"A.TXT", "A1.TXT"}},
      {"?", {"C"}},
      {"??.*", {"A.TXT", "A1.TXT", "C", "C.TXT", "_X"}},
      {"FILE?.*", {"FILE1.TXT", "FILE2.ZIP"}},
      {"c", {"C"}},
      {"c.", {"C"}},
      {"c.txt", {"C.TXT"}},
      {"File1.Txt", {"FILE1.TXT"}},
      {"REL~KVHP.TXT", {"REL~KVHP.TXT"}},
      {"rel*.*", {"RELEASE.DOC", "REL~KVHP.TXT"}},
      {"Release*.*", {"RELEASE.DOC"}},  // a real name matches only a plain name
      {"Release*.txt", {}},
      {"release notes 2026.txt", {"REL~KVHP.TXT"}},
      {"\xC3\x84rger.txt", {"\xC3\x84RGER.TXT"}},
      {"\xC3\xA4RGER.TXT", {}},  // no case beyond a to z
      {"NOTHERE.TXT", {}},
      {"", {}},
  };
  // One search object runs the whole table, so a new FindFirst must replace whatever the previous
  // pattern left behind.
  for (const auto& c : cases) {
    int last = -1;
    EXPECT_EQ(c.found, FoundNames(search_, Directory(), c.pattern, &last)) << c.pattern;
    EXPECT_NE(kFound, last);
  }
}

// A name without wildcards is compared with real names too, ignoring the case of a to z, so a file
// can be asked for by a name that does not fit 8.3.
TEST_F(DirectorySearchTest, LongRealNameFindsItsFile) {
  WriteBytes(folder_ / "Release notes 2026.txt", "the notes");
  WriteBytes(folder_ / "archive.tar.gz", "gzip");
  // Neither name fits 8.3, since the extension has eight letters, so both files carry aliases and
  // differ only in letter case.
  WriteBytes(folder_ / "ReadMe.markdown", "1");
  WriteBytes(folder_ / "README.MARKDOWN", "22");
  WriteBytes(folder_ / "VERYLONG.ZIP", "short");
  WriteBytes(folder_ / "verylongname.zip", "long one");
  ASSERT_EQ(kFound, search_.FindFirst(Directory(), "release notes 2026.txt"));
  EXPECT_EQ("Release notes 2026.txt", search_.EntryRealName());
  EXPECT_EQ("REL~KVHP.TXT", search_.EntryName());
  EXPECT_EQ(9, search_.EntrySize());
  // The end comes at once: cut to 8.3 the request would be "RELEASE" with a blank and TXT, which
  // no other file here has.
  EXPECT_EQ(kDosNoMoreFiles, search_.FindNext());
  ASSERT_EQ(kFound, search_.FindFirst(Directory(), "Archive.TAR.gz"));
  EXPECT_EQ("archive.tar.gz", search_.EntryRealName());
  EXPECT_EQ(4, search_.EntrySize());

  // Cut to 8.3, "verylongname.zip" also names VERYLONG.ZIP; its own file comes first.
  ASSERT_EQ(kFound, search_.FindFirst(Directory(), "verylongname.zip"));
  EXPECT_EQ("verylongname.zip", search_.EntryRealName());
  // The search goes on to the file that matches through the cut name: "verylongname" cut to eight
  // letters is VERYLONG.
  ASSERT_EQ(kFound, search_.FindNext());
  EXPECT_EQ("VERYLONG.ZIP", search_.EntryRealName());

  // The request matches neither spelling byte for byte, so both files are due. They are collected
  // in a set because the order of their aliases is not what this test is about.
  std::set<std::string> realNames;
  for (int result = search_.FindFirst(Directory(), "Readme.MarkDown"); result == kFound;
       result = search_.FindNext())
    realNames.insert(search_.EntryRealName());
  EXPECT_EQ((std::set<std::string>{"ReadMe.markdown", "README.MARKDOWN"}), realNames);
}

TEST_F(DirectorySearchTest, NameWrittenByteForByteFindsItsOwnFileFirst) {
  // Both upper-case to README.TXT; the one there first (or, created at once, the first
  // in byte order) keeps it and comes first by DOS name, the other gets an alias.
  WriteBytes(folder_ / "README.txt", "upper");
  // README.txt is written first and also sorts first, "R" being 82 and "r" 114, so it gets
  // README.TXT whether or not the two time stamps differ.
  WriteBytes(folder_ / "readme.txt", "lower one");
  // Only a byte-for-byte real name puts the aliased file first: "readme.txt" finds itself, while
  // "Readme.Txt" is nobody's real name and goes to the holder of README.TXT.
  const struct {
    const char* name;
    const char* first;
  } cases[] = {
      {"readme.txt", "readme.txt"},
      {"README.txt", "README.txt"},
      {"Readme.Txt", "README.txt"},
      {"README.TXT", "README.txt"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(kFound, search_.FindFirst(Directory(), c.name)) << c.name;
    EXPECT_EQ(c.first, search_.EntryRealName()) << c.name;
  }
}

// A later upload whose real name spells an earlier file's alias gets an alias of its
// own, and the name, even written as the upload's name byte for byte, finds the
// earlier file first.
TEST_F(DirectorySearchTest, AnAliasFindsItsFileBeforeARealNameThatSpellsIt) {
  WriteBytes(folder_ / "Lighthouse logo.gif", "the logo");
  // The pause gives the upload a later time stamp, so that it counts as the second arrival.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteBytes(folder_ / "lig~wspk.gif", "upload");
  // The second spelling is the upload's exact real name, yet it also spells the alias of the logo,
  // and the alias wins. FindNext then reaches the upload through its real name.
  for (const char* name : {"LIG~WSPK.GIF", "lig~wspk.gif"}) {
    ASSERT_EQ(kFound, search_.FindFirst(Directory(), name)) << name;
    EXPECT_EQ("Lighthouse logo.gif", search_.EntryRealName()) << name;
    EXPECT_EQ("LIG~WSPK.GIF", search_.EntryName()) << name;
    ASSERT_EQ(kFound, search_.FindNext()) << name;
    EXPECT_EQ("lig~wspk.gif", search_.EntryRealName()) << name;
    // LIG~WSPK.GIF was already taken, so the upload has an alias made from its own name.
    EXPECT_EQ("LIG~YLQC.GIF", search_.EntryName()) << name;
    EXPECT_EQ(kDosNoMoreFiles, search_.FindNext()) << name;
  }
}

// So does a DOS name written byte for byte, as "/U" writes it: an upload named GAME.ZIP
// beside an earlier game.zip gets an alias, and GAME.ZIP still finds game.zip first.
TEST_F(DirectorySearchTest, ADosNameFindsItsFileBeforeARealNameThatSpellsIt) {
  WriteBytes(folder_ / "game.zip", "the game");
  // Without the pause both files could carry the same time stamp. The tie would go to the first in
  // byte order, GAME.ZIP, and the expected answers below would be reversed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteBytes(folder_ / "GAME.ZIP", "upload");
  // All three spellings give GAME.ZIP in upper case, the DOS name held by game.zip. The first is
  // also the upload's exact real name and still does not bring the upload forward.
  const struct {
    const char* name;
    const char* first;
  } cases[] = {
      {"GAME.ZIP", "game.zip"},
      {"game.zip", "game.zip"},
      {"Game.Zip", "game.zip"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(kFound, search_.FindFirst(Directory(), c.name)) << c.name;
    EXPECT_EQ(c.first, search_.EntryRealName()) << c.name;
    EXPECT_EQ("GAME.ZIP", search_.EntryName()) << c.name;
  }
}

// The name may only pick a file inside the given directory. Anything with a separator, a drive or
// a dot component is refused, even where the path would lead to an existing file.
TEST_F(DirectorySearchTest, NameWithPathNeverLeavesTheDirectory) {
  // A file called x lies above, in and below the area, so a pattern that moved up or down a level
  // would find something and fail the test.
  fs::create_directories(folder_.path() / "AREA" / "SUB");
  WriteBytes(folder_ / "x", "outside");
  WriteBytes(folder_ / "AREA/x", "inside");
  WriteBytes(folder_ / "AREA/SUB/x", "below");
  std::string area = folder_ / "AREA/";
  for (const char* pattern :
       {"..\\x", "../x", "..\\*.*", "../*", "/etc/passwd", "\\etc\\passwd", "C:x", "c:*.*",
        "SUB\\x", "SUB/x", "SUB/*.*", "\\x", "/x", "x\\", "x/", ":x", ".", "..", "..\\AREA\\x"}) {
    EXPECT_NE(kFound, search_.FindFirst(area, pattern))
        << pattern << " found " << search_.EntryRealName();
    // A refused name must not leave an earlier or half-begun search that FindNext could continue.
    EXPECT_EQ(kDosNoMoreFiles, search_.FindNext()) << pattern;
  }
  // The plain name still works, which shows that the refusals above come from the form of the
  // pattern and not from an unusable area.
  EXPECT_EQ((std::vector<std::string>{"X"}), FoundNames(search_, area, "x"));
}

// A directory that does not exist gives the path error at any depth. For a path that runs through
// an ordinary file the test asks only that nothing is found, without fixing the code.
TEST_F(DirectorySearchTest, DirectoryThatCannotBeSearched) {
  WriteBytes(folder_ / "FILE.TXT", "a file");
  EXPECT_EQ(kDosPathNotFound, search_.FindFirst(folder_ / "NOPE/", "*.*"));
  EXPECT_EQ(kDosNoMoreFiles, search_.FindNext());
  EXPECT_EQ(kDosPathNotFound, search_.FindFirst(folder_ / "NOPE\\DEEPER\\", "FILE.TXT"));
  EXPECT_NE(kFound, search_.FindFirst(folder_ / "FILE.TXT/", "*.*"));
  EXPECT_NE(kFound, search_.FindFirst(folder_ / "FILE.TXT\\", "FILE.TXT"));
  EXPECT_EQ(kDosNoMoreFiles, search_.FindNext());
}

// Root reads every directory; the refusals are seen as "nobody" then.
TEST_F(DirectorySearchTest, UnreadableDirectory) {
  std::string why;
  std::optional<testing::User> user = testing::UnprivilegedUser(why);
  // Permission bits do not stop root, so without another user to run as, the checks would prove
  // nothing.
  if (!user) GTEST_SKIP() << why;
  fs::create_directories(folder_.path() / "CLOSED/INNER");
  fs::create_directories(folder_.path() / "UNREAD");
  WriteBytes(folder_ / "CLOSED/FILE.TXT", "a file");
  WriteBytes(folder_ / "UNREAD/FILE.TXT", "a file");
  // The files are written and handed over before the modes are taken away; afterwards an ordinary
  // user could no longer create anything inside CLOSED.
  testing::GiveTree(folder_.path(), *user);
  fs::permissions(folder_.path() / "CLOSED", fs::perms::none);
  // Write and execute without read lets the user enter the directory and open a file whose name is
  // known, but not list it. FILE.TXT is still expected to fail with EACCES, because a lookup by
  // name goes through the listing.
  fs::permissions(folder_.path() / "UNREAD", fs::perms::owner_write | fs::perms::owner_exec |
                                                 fs::perms::group_exec | fs::perms::others_exec);
  const std::string closed = folder_ / "CLOSED/";
  const std::string inner = folder_ / "CLOSED/INNER/";
  const std::string unread = folder_ / "UNREAD/";
  const std::string missing = folder_ / "MISSING/";
  // Each check a number of its own, so a failing one is told by the exit status.
  int status = testing::RunAsUser(*user, [&] {
    DirectoryCache cache;
    DirectorySearch search(cache);
    // A directory that is not there has read error 0: the search finds nothing, but that is not
    // reported as a failure to read.
    const struct {
      std::string directory;
      const char* name;
      int error;
    } cases[] = {
        {closed, "*.*", EACCES}, {closed, "FILE.TXT", EACCES}, {inner, "*.*", EACCES},
        {unread, "*.*", EACCES}, {unread, "FILE.TXT", EACCES}, {missing, "*.*", 0},
    };
    // Each case takes four numbers, so row n, counted from 0, begins at 1 + 4n. A status of 10
    // means the third row (9 to 12) gave the wrong readError. After six rows the value is 25, used
    // for chdir, and 26 is the last check.
    int check = 1;
    for (const auto& c : cases) {
      if (search.FindFirst(c.directory, c.name) == kFound) return check;
      if (search.readError() != c.error) return check + 1;
      if (search.FindNext() != kDosNoMoreFiles) return check + 2;
      if (search.ReadDirectory(c.directory) != c.error) return check + 3;
      check += 4;
    }
    // An area of an empty path is the current directory.
    if (::chdir(unread.c_str()) != 0) return check;
    // A cache of its own, so the answer for the empty path cannot come from the readings above.
    DirectoryCache here;
    if (DirectorySearch(here).ReadDirectory("") != EACCES) return check + 1;
    return 0;
  });
  EXPECT_EQ(0, status) << "check " << status << " failed (-1: could not run as the user)";
}

// A directory written the DOS way is matched component by component without regard to case. Both
// separators work, repeated ones count as one, and the drive letter does not change which folder
// is meant.
TEST(DirectorySearch, DosFormsOfTheDirectory) {
  TempDir folder;
  fs::create_directories(folder.path() / "Files" / "Up");
  WriteBytes(folder / "Files/Up/FILE.TXT", "up");
  WriteBytes(folder / "TOP.TXT", "top");
  const fs::path up = folder.path() / "Files" / "Up";
  std::string upper = DosForm(up, true, '\\', "C:");
  // The last three forms add doubled separators, a "." step, and a ".." step that leaves Files and
  // enters it again. The lower-case and upper-case forms also change the case of the temporary
  // folder's own path.
  const std::string absolute[] = {
      up.string() + "/",
      upper,
      DosForm(up, true, '/', "c:"),
      DosForm(up, false, '\\', "D:"),
      Lower(DosForm(up, false, '/', "")),
      Lower(DosForm(up, true, '\\', "z:")),
      DosForm(folder.path(), true, '\\', "C:") + "\\FILES\\\\UP\\",
      DosForm(folder.path(), false, '/', "C:") + "files\\.\\UP/",
      DosForm(folder.path(), false, '/', "C:") + "FILES\\..\\Files\\up\\",
  };
  {
    DirectoryCache cache;
    DirectorySearch search(cache);
    for (const std::string& form : absolute)
      EXPECT_EQ((std::vector<std::string>{"FILE.TXT"}), FoundNames(search, form, "*.*")) << form;
  }

  // From here on, relative forms and forms with a bare drive start at this folder.
  CurrentDirectory inside(folder.path());
  DirectoryCache cache;
  DirectorySearch search(cache);
  for (const char* form : {"FILES\\UP\\", "C:files/up/", "c:Files\\Up\\", ".\\FILES\\UP\\",
                           "FILES/UP/../UP/", "files//up//"})
    EXPECT_EQ((std::vector<std::string>{"FILE.TXT"}), FoundNames(search, form, "*.*")) << form;
  // These all come out at the current directory itself. The answer is TOP.TXT alone because Files
  // is a directory and is not listed.
  for (const char* form : {"", "C:", "c:", ".\\", "FILES\\..\\"})
    EXPECT_EQ((std::vector<std::string>{"TOP.TXT"}), FoundNames(search, form, "*.*")) << form;
  EXPECT_EQ(kDosPathNotFound, search.FindFirst("FILES\\DOWN\\", "*.*"));
}

TEST(DirectorySearch, PrefixJoinedDirectlyWithTheName) {
  TempDir folder;
  fs::create_directories(folder.path() / "Files" / "Up");
  WriteBytes(folder / "Files/Up/FILE.TXT", "up");
  // UPDATE.TXT lies beside the directory Up on purpose: a prefix ending in "Up" finds it when read
  // as the start of a name, but would find FILE.TXT if read as a directory.
  WriteBytes(folder / "Files/UPDATE.TXT", "update");
  WriteBytes(folder / "TOP.TXT", "top");
  CurrentDirectory inside(folder.path());
  DirectoryCache cache;
  DirectorySearch search(cache);
  // Prefix and name are joined as plain text and then split at the last separator or drive colon.
  // "Files/Up" and "*.*" become the pattern "Up*.*" in Files, and "C:TO" and "P.TXT" become
  // TOP.TXT. A colon anywhere but after a drive letter finds nothing.
  const struct {
    std::string prefix;
    const char* name;
    std::vector<std::string> found;
  } cases[] = {
      // Without its separator the last part of the prefix begins the pattern.
      {folder / "Files/Up", "*.*", {"UPDATE.TXT"}},
      {folder / "Files\\Up", "DATE.TXT", {"UPDATE.TXT"}},
      {folder / "Files/Up/FI", "LE.TXT", {"FILE.TXT"}},
      {folder / "Files/Up/", "*.*", {"FILE.TXT"}},
      {"C:FILES\\UP", "*.*", {"UPDATE.TXT"}},
      {"FILES\\UP\\F", "*.*", {"FILE.TXT"}},
      {"C:TO", "P.TXT", {"TOP.TXT"}},
      {"TOP", ".TXT", {"TOP.TXT"}},
      {"C:", "TOP.TXT", {"TOP.TXT"}},
      {"", "top.txt", {"TOP.TXT"}},
      {"FILES\\UP:", "*.*", {}},
      {"FILES\\A:B", "*.*", {}},
      {"1:", "*.*", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.found, FoundNames(search, c.prefix, c.name)) << c.prefix << " + " << c.name;
}

TEST_F(DirectorySearchTest, SizesAreSixtyFourBit) {
  // The sizes lie around the 32-bit limits. Kept in a signed 32-bit number, 2147483648 would turn
  // negative, and 4294967297 cut to 32 bits would become 1.
  const struct {
    const char* name;
    long long size;
  } cases[] = {
      {"EMPTY.BIN", 0},
      {"ONE.BIN", 1},
      {"MAX32.BIN", 2147483647},
      {"TWO_GIB.BIN", 2147483648LL},
      {"SPARSE.BIN", 3221225472LL},
      {"OVER4GB.BIN", 4294967297LL},
  };
  for (const auto& c : cases) MakeSparse(folder_ / c.name, c.size);
  for (const auto& c : cases) {
    ASSERT_EQ(kFound, search_.FindFirst(Directory(), c.name)) << c.name;
    EXPECT_EQ(c.size, search_.EntrySize()) << c.name;
  }
  // Stepping through a wildcard search must give whole sizes too, not just a lookup by name.
  for (int result = search_.FindFirst(Directory(), "*.BIN"); result == kFound;
       result = search_.FindNext())
    EXPECT_GE(search_.EntrySize(), 0) << search_.EntryName();
}

TEST_F(DirectorySearchTest, WildcardEntryNameGivesTheFirstMatchingFile) {
  // FILE2.TXT is written first and FILE1.TXT has the later date, so neither creation order nor
  // oldest first would give the expected file; only the order by name does.
  WriteBytes(folder_ / "FILE2.TXT", "twenty-two bytes here.");
  WriteBytes(folder_ / "FILE1.TXT", "seven..");
  SetModified(folder_ / "FILE1.TXT", "2026-03-04 05:06:08");
  SetModified(folder_ / "FILE2.TXT", "2025-01-01 00:00:00");
  // A fixed zone keeps the expected day from shifting with the zone of the machine.
  ScopedTimeZone utc("UTC0");
  for (const char* pattern : {"FILE?.TXT", "file*.txt", "*.TXT"}) {
    ASSERT_EQ(kFound, search_.FindFirst(Directory(), pattern)) << pattern;
    EXPECT_EQ("FILE1.TXT", search_.EntryName());
    EXPECT_EQ(7, search_.EntrySize());
    DosDate date = search_.EntryDate();
    EXPECT_EQ(2026, date.year);
    EXPECT_EQ(3, date.month);
    EXPECT_EQ(4, date.day);
  }
}

TEST(DirectorySearch, DateAndTimeInLocalTimeWithTheRealYear) {
  // POSIX zone texts count hours west of UTC as positive, so "XXX-2" is two hours ahead: 23:30:11
  // on 31 December becomes 01:30 on 1 January 2027. Seconds are halved and rounded down, 11 to 5
  // and 59 to 29. The years 1975 and 2110 must come back as they are, though a packed DOS date
  // covers 1980 to 2107.
  const struct {
    const char* utc;
    const char* zone;
    DosDate date;
    DosTime time;
  } cases[] = {
      {"2026-12-23 10:30:00", "UTC0", {2026, 12, 23}, {10, 30, 0}},
      {"2026-12-31 23:30:11", "UTC0", {2026, 12, 31}, {23, 30, 5}},
      {"2026-12-31 23:30:11", "XXX-2", {2027, 1, 1}, {1, 30, 5}},
      {"2026-01-01 01:00:59", "XXX5", {2025, 12, 31}, {20, 0, 29}},
      {"1975-06-15 08:09:58", "UTC0", {1975, 6, 15}, {8, 9, 29}},
      {"1980-01-01 00:00:00", "UTC0", {1980, 1, 1}, {0, 0, 0}},
      {"2110-03-04 05:06:07", "UTC0", {2110, 3, 4}, {5, 6, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.utc) + " in " + c.zone);
    TempDir folder;
    WriteBytes(folder / "DATED.TXT", "x");
    SetModified(folder / "DATED.TXT", c.utc);
    // Set before the search, since the entry's date and time are turned into local time while this
    // zone is in force.
    ScopedTimeZone zone(c.zone);
    DirectoryCache cache;
    DirectorySearch search(cache);
    ASSERT_EQ(kFound, search.FindFirst(folder.path().string() + "/", "DATED.TXT"));
    DosDate date = search.EntryDate();
    EXPECT_EQ(c.date.year, date.year);
    EXPECT_EQ(c.date.month, date.month);
    EXPECT_EQ(c.date.day, date.day);
    DosTime time = search.EntryTime();
    EXPECT_EQ(c.time.hour, time.hour);
    EXPECT_EQ(c.time.minute, time.minute);
    EXPECT_EQ(c.time.twoSeconds, time.twoSeconds);
  }
}

// Listing a directory does not fix the sizes and dates of its files; they are read when first
// asked for. FoundNames uses names alone, so the later FindFirst sees the new 25 bytes and the new
// date through the kept listing.
TEST_F(DirectorySearchTest, StatusReadWhenFirstAskedFor) {
  WriteBytes(folder_ / "GROWS.TXT", "0123456789");
  SetModified(folder_ / "GROWS.TXT", "2020-02-02 02:02:02");
  ASSERT_EQ((std::vector<std::string>{"GROWS.TXT"}), FoundNames(search_, Directory(), "*.*"));
  // The listing is read; the file changes before anyone asks for its size or date.
  WriteBytes(folder_ / "GROWS.TXT", "0123456789abcdefghijklmno");
  SetModified(folder_ / "GROWS.TXT", "2021-03-03 03:03:03");
  ScopedTimeZone utc("UTC0");
  ASSERT_EQ(kFound, search_.FindFirst(Directory(), "GROWS.TXT"));
  EXPECT_EQ(25, search_.EntrySize());
  EXPECT_EQ(2021, search_.EntryDate().year);
}

TEST_F(DirectorySearchTest, ForgetShowsFilesAddedSinceTheListing) {
  WriteBytes(folder_ / "OLD.TXT", "old");
  ASSERT_EQ((std::vector<std::string>{"OLD.TXT"}), FoundNames(search_, Directory(), "*.*"));
  WriteBytes(folder_ / "New.Txt", "new");
  // Kept: the directory is not read again for the new file, by pattern or by name.
  EXPECT_EQ((std::vector<std::string>{"OLD.TXT"}), FoundNames(search_, Directory(), "*.*"));
  EXPECT_NE(kFound, search_.FindFirst(Directory(), "NEW.TXT"));
  // ResolveFile answers from the same kept listing, so it reports the new file as not existing
  // although it is on disk.
  EXPECT_FALSE(cache_.ResolveFile(folder_ / "NEW.TXT").exists);

  // Forget is given the resolved host path, not the text the search was begun with, so the
  // directory is resolved first.
  ResolvedDirectory resolved = cache_.ResolveDirectory(Directory());
  ASSERT_EQ(0, resolved.error);
  cache_.Forget(resolved.hostPath);
  EXPECT_EQ((std::vector<std::string>{"NEW.TXT", "OLD.TXT"}),
            FoundNames(search_, Directory(), "*.*"));
  ASSERT_EQ(kFound, search_.FindFirst(Directory(), "new.txt"));
  EXPECT_EQ("New.Txt", search_.EntryRealName());
  ResolvedFile file = cache_.ResolveFile(folder_ / "NEW.TXT");
  EXPECT_TRUE(file.exists);
  EXPECT_EQ("New.Txt", file.fileName);

  // Forgetting another directory keeps this one.
  fs::create_directory(folder_.path() / "OTHER");
  WriteBytes(folder_ / "THIRD.TXT", "third");
  // Dropping a path below this directory leaves its own listing alone: THIRD.TXT is on disk but
  // stays unseen.
  cache_.Forget(resolved.hostPath + "/OTHER");
  EXPECT_EQ((std::vector<std::string>{"NEW.TXT", "OLD.TXT"}),
            FoundNames(search_, Directory(), "*.*"));
}

// The sizes and dates of the files a pass found, read however many workers there are:
// each file's own, in whatever order the files were kept and however often one of them
// was; a file gone before its status is read has size 0 and the zero date.
TEST(FoundFiles, EachFileItsOwnSizeAndDateWhateverTheWorkers) {
  TempDir folder;
  ScopedTimeZone utc("UTC0");
  constexpr int kFiles = 300;
  struct Made {
    std::string name;
    long long size;
    int year, month, day, hour, minute, second;
  };
  std::vector<Made> made;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ZIP", i);
    // Each size is different, so statuses stored under the wrong number would show. File 1 has 1 *
    // 1001 + 7 = 1008 bytes and the date 1991-02-02 01:01:07. Days stop at 28, so every month can
    // hold them.
    Made file{name,       i * 1001LL + 7, 1990 + i % 36, 1 + i % 12,
              1 + i % 28, i % 24,         i % 60,        i * 7 % 60};
    MakeSparse(folder / file.name, file.size);
    char utcText[32];
    std::snprintf(utcText, sizeof utcText, "%04d-%02d-%02d %02d:%02d:%02d", file.year, file.month,
                  file.day, file.hour, file.minute, file.second);
    SetModified(folder / file.name, utcText);
    made.push_back(file);
  }
  // The entries from the last file to the first, every seventh file twice, and names
  // that find nothing between them.
  std::vector<int> entries;
  // This makes 349 entries: 300 files, 43 repeats for the multiples of 7, and 6 names that find
  // nothing.
  for (int i = kFiles - 1; i >= 0; --i) {
    entries.push_back(i);
    if (i % 7 == 0) entries.push_back(i);
    if (i % 50 == 0) entries.push_back(-1);
  }
  const std::string directory = folder.path().string() + "/";
  for (std::size_t threads : {0, 1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " workers");
    // The cache is built on the pool, so the pool is declared first and outlives it.
    WorkerPool workers(threads);
    DirectoryCache cache(workers);
    DirectorySearch search(cache);
    FoundFiles found;
    std::vector<int> kept;
    for (int entry : entries) {
      std::string name = entry < 0 ? "NONE.ZIP" : made[static_cast<std::size_t>(entry)].name;
      if (search.FindFirst(directory, name) != kFound) {
        // Only the -1 entries may fail to be found; they keep nothing and must not use up a
        // number.
        ASSERT_LT(entry, 0) << name;
        continue;
      }
      // KeepFound returns the place of the file it kept, counting from 0. A file kept twice gets
      // two places.
      ASSERT_EQ(kept.size(), search.KeepFound(found));
      kept.push_back(entry);
    }
    ASSERT_EQ(kept.size(), found.count());
    // One call reads the statuses after everything has been kept; Status and RealName are then
    // asked by the place KeepFound gave.
    search.ReadStatuses(found);
    for (std::size_t number = 0; number < kept.size(); ++number) {
      const Made& file = made[static_cast<std::size_t>(kept[number])];
      const FileStatus& status = found.Status(number);
      ASSERT_EQ(file.name, found.RealName(number));
      EXPECT_EQ(file.size, status.size) << file.name;
      EXPECT_EQ(file.year, status.year) << file.name;
      EXPECT_EQ(file.month, status.month) << file.name;
      EXPECT_EQ(file.day, status.day) << file.name;
      EXPECT_EQ(file.hour, status.hour) << file.name;
      EXPECT_EQ(file.minute, status.minute) << file.name;
      // Seconds are exact here, not halved as in EntryTime, so odd values such as 7 must survive.
      EXPECT_EQ(file.second, status.second) << file.name;
    }
  }

  // Gone between the lookup and the reading of its status.
  for (std::size_t threads : {0, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " workers");
    WorkerPool workers(threads);
    DirectoryCache cache(workers);
    DirectorySearch search(cache);
    FoundFiles found;
    WriteBytes(folder / "GONE.ZIP", "soon gone");
    ASSERT_EQ(kFound, search.FindFirst(directory, "GONE.ZIP"));
    search.KeepFound(found);
    ASSERT_EQ(kFound, search.FindFirst(directory, "F001.ZIP"));
    search.KeepFound(found);
    // The file must go after it was kept and before the statuses are read; removed any earlier,
    // FindFirst could not have found it.
    fs::remove(folder.path() / "GONE.ZIP");
    search.ReadStatuses(found);
    EXPECT_EQ(0, found.Status(0).size);
    EXPECT_EQ(1980, found.Status(0).year);
    EXPECT_EQ(0, found.Status(0).month);
    EXPECT_EQ(0, found.Status(0).day);
    // The status after the failed one is still right: 1 * 1001 + 7.
    EXPECT_EQ(1008, found.Status(1).size);
  }
}

TEST(DirectoryCache, ResolveFileFindsExistingNamesInAnyCase) {
  TempDir folder;
  fs::create_directory(folder.path() / "Sub");
  for (const char* name : {"files.bbs", "FILES.BBS", "Files.bbs", "Only.Lower", "Sub/Inner.txt"})
    WriteBytes(folder / name, name);
  const std::string base = folder.path().string();
  // Results name the directory by its canonical path, which differs from the temporary path if
  // that runs through a link.
  const std::string canonical = fs::canonical(folder.path()).string();
  // An exact real name wins; otherwise case is ignored, and FiLeS.BbS goes to FILES.BBS. A free
  // name in an existing directory is no error: exists is false and the name is kept as typed, so a
  // caller can create it. A path that ends at a directory gives EISDIR, and 256 letters exceed the
  // usual 255-byte limit for a name.
  const struct {
    std::string dosName;
    int error;
    bool exists;
    std::string directory;
    std::string fileName;
  } cases[] = {
      {base + "/files.bbs", 0, true, canonical, "files.bbs"},
      {base + "/Files.bbs", 0, true, canonical, "Files.bbs"},
      {base + "\\FiLeS.BbS", 0, true, canonical, "FILES.BBS"},
      {base + "/ONLY.LOWER", 0, true, canonical, "Only.Lower"},
      {base + "/SUB\\INNER.TXT", 0, true, canonical + "/Sub", "Inner.txt"},
      {UpperCaseAscii(DosForm(folder.path(), true, '\\', "C:")) + "sub\\inner.TXT", 0, true,
       canonical + "/Sub", "Inner.txt"},
      {base + "/New.Txt", 0, false, canonical, "New.Txt"},
      {base + "/NOPE/X.TXT", ENOENT, false, "", ""},
      {base + "/files.bbs/X.TXT", ENOTDIR, false, "", ""},
      {base + "/SUB\\", EISDIR, false, canonical + "/Sub", ""},
      {base + "/SUB/.", EISDIR, false, canonical + "/Sub", ""},
      {"C:", EISDIR, false, "", ""},
      {base + "/" + std::string(256, 'a'), ENAMETOOLONG, false, canonical, ""},
  };
  DirectoryCache cache;
  for (const auto& c : cases) {
    ResolvedFile file = cache.ResolveFile(c.dosName);
    EXPECT_EQ(c.error, file.error) << c.dosName;
    EXPECT_EQ(c.exists, file.exists) << c.dosName;
    // The path fields are compared only for rows without an error.
    if (c.error == 0) {
      EXPECT_EQ(c.directory, file.directory) << c.dosName;
      EXPECT_EQ(c.fileName, file.fileName) << c.dosName;
      EXPECT_EQ(c.directory + "/" + c.fileName, file.hostPath) << c.dosName;
    }
  }
}

TEST(DosPaths, DirectoryPart) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\FILES\\UP\\", "C:\\FILES\\"},
      {"C:\\FILES\\X.ZIP", "C:\\FILES\\"},
      {"C:\\FILES\\", "C:\\"},
      {"C:\\X", "C:\\"},
      {"C:\\", ""},
      {"\\", ""},
      {"X.ZIP", ""},
      {"UP\\X.ZIP", "UP\\"},
      {"/bbs/up/", "/bbs/"},
      {"C:X.ZIP", "C:"},
      {"C:*.*", "C:"},
      {"C:", ""},
      {"x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.directory, DirectoryPart(c.path)) << c.path;

  // An empty path throws instead of returning an empty text, which already means that there is no
  // directory part. The module name is padded with blanks to eight characters.
  try {
    DirectoryPart("");
    ADD_FAILURE() << "an empty path gave a directory";
  } catch (const Failure& failure) {
    EXPECT_EQ("Illegal function call", failure.message());
    EXPECT_EQ("DOSKIT  ", failure.module());
  }
}

TEST(DirectorySearch, DiskFreeSpace) {
  // The figures belong to the machine running the test, so the checks cover only their relations.
  // The drive may be given in either case, with or without a colon, or left empty.
  for (const char* drive : {"C", "c", "C:", ""}) {
    bool known = false;
    DiskSpace space = DiskFreeSpace(drive, known);
    EXPECT_TRUE(known) << drive;
    EXPECT_GT(space.totalClusters, 0u) << drive;
    EXPECT_GT(space.bytesPerSector, 0u) << drive;
    EXPECT_GT(space.sectorsPerCluster, 0u) << drive;
    EXPECT_GT(space.freeClusters, 0u) << drive;
    EXPECT_LE(space.freeClusters, space.totalClusters) << drive;
  }
}

}  // namespace
}  // namespace tolv
