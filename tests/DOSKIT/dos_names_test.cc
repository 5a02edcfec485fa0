/*
 * Checks the rules for DOS names on their own and then as a directory applies them. The table
 * tests cover which names fit 8.3, how a pattern becomes an 11-character image and matches a name,
 * and how an alias is built from a real name and an attempt number. The fixture tests write files
 * in timed batches, read the folder afresh through DirectoryListing, and compare the map of real
 * names to DOS names. There a file's own upper-cased name comes first if it fits and is free, then
 * its aliases by rising attempt, with earlier arrivals served before later ones.
 */
#include "DOSKIT/dos_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "support/temp_dir.h"

namespace tolv {
namespace {

using testing::TempDir;
using testing::WriteBytes;

TEST(DosNames, ValidEightDotThree) {
  // The base has 1 to 8 bytes, and a dot must be followed by an extension of 1 to 3. Lengths count
  // bytes, so the two-byte letter in the RGER row makes a base of six. Blanks, control characters
  // and the listed punctuation are refused, while bytes from 128 up are accepted.
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"A", true},
      {"FILES.BBS", true},
      {"ABCDEFGH.ZIP", true},
      {"files.bbs", true},  // letter case is not looked at
      {"README", true},
      {"A.B", true},
      {"~U77I.TXT", true},
      {"REL~KVHP.TXT", true},
      {"A-B_C!#$.%&'", true},
      {"(1)@^`{}.~", true},
      {"\xC3\x84RGER.TXT", true},
      {"CAF\xE9.TXT", true},
      {"\xFF", true},
      {"", false},
      {"ABCDEFGHI", false},
      {"ABCDEFGHI.TXT", false},
      {"A.ABCD", false},
      {".ZIP", false},
      {"A.", false},
      {".", false},
      {"A.B.C", false},
      {"A B.TXT", false},
      {"AB.T T", false},
      {"A\x01.TXT", false},
      {"A\x1F", false},
      {"A\"B", false},
      {"A*.TXT", false},
      {"A?.TXT", false},
      {"A+B", false},
      {"A,B", false},
      {"A/B", false},
      {"A:B", false},
      {"A;B", false},
      {"A<B", false},
      {"A=B", false},
      {"A>B", false},
      {"A[1]", false},
      {"A\\B", false},
      {"A|B", false},
      {"A.B|", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.valid, IsValidDosName(c.name)) << '"' << c.name << '"';
}

TEST(DosWildcards, FollowTheFcbRules) {
  // Pattern and name are compared position by position after both are padded with blanks.
  // "FILE?.TXT" matches FILE.TXT because "?" takes the blank in the fifth place, but not
  // FILE12.TXT, whose "2" meets a fixed blank in the sixth.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "FILES.BBS", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "FOO.ZIP", false},
      {"*.", "README", true},
      {"*.", "FOO.ZIP", false},
      {"*.ZIP", "FOO.ZIP", true},
      {"*.ZIP", "ZIP", false},
      {"*.ZIP", "FOO.ZI", false},
      {"*.ZIP", "FOO.ARJ", false},
      {"A*.*", "A", true},
      {"A*.*", "ABC.TXT", true},
      {"A*.*", "BA.TXT", false},
      {"FILE?.TXT", "FILE.TXT", true},  // "?" takes the padding blank
      {"FILE?.TXT", "FILE1.TXT", true},
      {"FILE?.TXT", "FILE12.TXT", false},
      {"FILE?.TXT", "FILE1.TX", false},
      {"??.*", "A.TXT", true},
      {"??.*", "AB", true},
      {"??.*", "ABC.TXT", false},
      {"?", "A", true},
      {"?", "AB", false},
      {"?", "A.B", false},
      {"????????.???", "ABCDEFGH.ZIP", true},
      {"????????.???", "A", true},
      {"*.???", "X.Y", true},
      // What follows "*" in its part is ignored.
      {"A*Z.TXT", "ABC.TXT", true},
      {"*Z", "FOO", true},
      {"*Z", "FOO.ZIP", false},
      {"*.Z*Q", "A.ZIP", true},
      {"*.Z*Q", "A.ARJ", false},
      // Parts longer than 8 and 3 are cut.
      {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},
      {"ABCDEFGHIJ.TXT", "ABCDEFGI.TXT", false},
      {"README.TEXT", "README.TEX", true},
      {"ABCDEFGHIJ", "ABCDEFGH", true},
      // Letter case is ignored, and only a to z have a case.
      {"*.zip", "FOO.ZIP", true},
      {"files.bbs", "FILES.BBS", true},
      {"FILES.BBS", "files.bbs", true},
      {"fIlE?.tXt", "FILE1.TXT", true},
      {"caf\xE9.txt", "CAF\xE9.TXT", true},
      {"CAF\xC9.TXT", "CAF\xE9.TXT", false},
      {"\xC3*.*", "\xC3\x84RGER.TXT", true},
      // A name without extension has a blank extension.
      {"README", "README", true},
      {"README.*", "README", true},
      {"README", "README.TXT", false},
      {"FOO.", "FOO", true},
      {"FOO.", "FOO.TXT", false},
      {"FOO", "FOOBAR", false},
      {"FOOBAR", "FOO", false},
      // Nothing has an empty base.
      {"", "FOO", false},
      {"", "A.TXT", false},
      {".", "FOO", false},
      {".*", "FOO.ZIP", false},
      {"A.B.C", "A.B", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.matches, MatchesDosPattern(c.pattern, c.name))
        << '"' << c.pattern << "\" against \"" << c.name << '"';
    // A pattern parsed once must give the same answer as the text form, so a caller can parse it
    // before going through many names.
    EXPECT_EQ(c.matches, MatchesDosPattern(ParseDosPattern(c.pattern), c.name))
        << '"' << c.pattern << "\" parsed once, against \"" << c.name << '"';
  }
}

TEST(DosWildcards, ImageAndWildcardFlag) {
  const struct {
    const char* pattern;
    const char* image;
    bool hasWildcards;
  } cases[] = {
      {"FILES.BBS", "FILES   BBS", false},
      {"files.bbs", "FILES   BBS", false},
      {"README", "README     ", false},
      {"FOO.", "FOO        ", false},
      {"", "           ", false},
      {"*.*", "???????????", true},
      {"*", "????????   ", true},
      {"A*Z.T*X", "A???????T??", true},
      {"FILE?.TXT", "FILE?   TXT", true},
      {"ABCDEFGHIJ.TEXT", "ABCDEFGHTEX", false},
      {"Release notes 2026.txt", "RELEASE TXT", false},
  };
  for (const auto& c : cases) {
    DosPattern parsed = ParseDosPattern(c.pattern);
    // Built from pointer and length, so the comparison covers exactly the characters of the image,
    // padding included.
    EXPECT_EQ(c.image, std::string(parsed.image.data(), parsed.image.size())) << c.pattern;
    EXPECT_EQ(c.hasWildcards, parsed.hasWildcards) << c.pattern;
  }
}

// The aliases may be written into FILES.BBS, so their digits must never change: they
// are the low four base-36 digits of the FNV-1a-32 hash of the real name (for a later
// attempt, of the name, a NUL and the attempt number in decimal).
TEST(DosAlias, KnownAnswers) {
  // For "foobar" the hash is 3214735720; its remainder modulo 36^4 (1679616) is 1630312, which is
  // 34, 33, 34, 16 in base 36, or YXYG. Before the "~" stand up to three characters of the base
  // that DOS allows, so "+++.txt" has none and becomes ~U77I.TXT. Attempt 10 is hashed as the two
  // characters "10".
  const struct {
    const char* realName;
    int attempt;
    const char* alias;
  } cases[] = {
      {"foobar", 0, "FOO~YXYG"},  // FNV-1a-32 "foobar" = BF9CF968h
      {"a", 0, "A~WI7G"},         // FNV-1a-32 "a" = E40C292Ch
      {"Release notes 2026.txt", 0, "REL~KVHP.TXT"},
      {"Release notes 2026.txt", 1, "REL~8AJ6.TXT"},
      {"Release notes 2026.txt", 2, "REL~8OU7.TXT"},
      {"Game.zip", 0, "GAM~S962.ZIP"},
      {"Game.zip", 1, "GAM~WW1P.ZIP"},
      {"Game.zip", 10, "GAM~70C7.ZIP"},
      {"game.zip", 0, "GAM~S7YI.ZIP"},
      {"archive.tar.gz", 0, "ARC~IBY7.GZ"},
      {"no extension at all", 0, "NOE~TBAJ"},
      {"Read Me", 0, "REA~Q0I1"},
      {"foo.", 0, "FOO~OF7F"},
      {"+++.txt", 0, "~U77I.TXT"},
      {"\xC3\xA9t\xC3\xA9 2026.txt", 0, "\xC3\xA9T~S5NP.TXT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.alias, DosAlias(c.realName, c.attempt)) << c.realName << " attempt " << c.attempt;
  }
}

TEST(DosAlias, AlwaysAValidUpperCaseName) {
  // The last dot divides base from extension, and earlier dots and forbidden characters are
  // dropped before cutting: "ab.cd.e;f" leaves ABCD, cut to ABC, and EF. If nothing is left of the
  // extension, the alias has no dot.
  const struct {
    const char* realName;
    const char* base;       // what must stand before the "~"
    const char* extension;  // after the four digits, without the dot; "" for none
  } cases[] = {
      {"Release notes 2026.txt", "REL", "TXT"},
      {"a+b=c.jpeg", "ABC", "JPE"},
      {"x.[1]", "X", "1"},
      {"a.b c", "A", "BC"},
      {"a.b.c", "AB", "C"},
      {"Makefile.unix-old", "MAK", "UNI"},
      {"  spaced  .  ", "SPA", ""},
      {"+=+", "", ""},
      {"\x01\x02\x03", "", ""},
      {"\xE9t\xE9.txt", "\xE9T\xE9", "TXT"},
      {"ab.cd.e;f", "ABC", "EF"},
  };
  for (const auto& c : cases) {
    // Later attempts change only the four digits. An attempt number with more digits must not make
    // the alias longer.
    for (int attempt : {0, 1, 7, 123}) {
      std::string alias = DosAlias(c.realName, attempt);
      SCOPED_TRACE(std::string(c.realName) + " -> " + alias);
      EXPECT_TRUE(IsValidDosName(alias));
      // Just a to z are looked for, since a byte such as E9h has no upper case here and stays as
      // it is.
      EXPECT_EQ(std::string::npos, alias.find_first_of("abcdefghijklmnopqrstuvwxyz"));
      std::string base = c.base;
      ASSERT_EQ(base + "~", alias.substr(0, base.size() + 1));
      std::string digits = alias.substr(base.size() + 1, 4);
      ASSERT_EQ(4u, digits.size());
      EXPECT_EQ(std::string::npos,
                digits.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
      // Base, "~" and four digits take base.size() + 5 characters. In REL~KVHP.TXT that is 8,
      // which leaves ".TXT".
      std::string rest = alias.substr(base.size() + 5);
      EXPECT_EQ(*c.extension ? "." + std::string(c.extension) : std::string(), rest);
    }
  }
}

// How a directory of files gets its DOS names.
class DosNameAssignment : public ::testing::Test {
 protected:
  // The files of one call arrive in any order; the files of a later call arrive after
  // them, beyond the coarse clock that stamps birth and change times.
  void Create(const std::vector<std::string>& names) {
    for (const std::string& name : names) WriteBytes(folder_.path() / name, name);
    // The pause stands after the writing, so whatever is created next has a later time stamp,
    // whichever call creates it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  void Remove(const std::vector<std::string>& names) {
    // Removing a name that is not there is no error for this function, so tests can clear names
    // they may not have created.
    for (const std::string& name : names) std::filesystem::remove(folder_.path() / name);
  }
  // Real name -> DOS name, as a fresh reading of the directory gives them.
  std::map<std::string, std::string> Names() {
    // Reads the folder directly, without a cache, so each call sees the files as they are now.
    ListingResult read = DirectoryListing::Read(folder_.path().string());
    EXPECT_EQ(0, read.error);
    std::map<std::string, std::string> names;
    // A failed reading is already reported above; the check keeps the helper from using a listing
    // that is not there, and an empty map is returned.
    if (read.listing)
      for (const DirectoryEntry& file : read.listing->files()) names[file.realName] = file.dosName;
    return names;
  }

  TempDir folder_;
};

TEST_F(DosNameAssignment, OwnNameFirstThenAlias) {
  // GAME.ZIP is created in a batch of its own, so it holds its name before Game.zip arrives and
  // has to take an alias.
  Create({"GAME.ZIP"});
  Create({"Game.zip", "readme", "Release notes 2026.txt", "no extension at all", "archive.tar.gz",
          "\xC3\x84rger.txt", "\xC3\xA9t\xC3\xA9 2026.txt", "foo."});
  std::map<std::string, std::string> expected = {
      {"GAME.ZIP", "GAME.ZIP"},
      {"Game.zip", "GAM~S962.ZIP"},
      {"readme", "README"},
      {"Release notes 2026.txt", "REL~KVHP.TXT"},
      {"no extension at all", "NOE~TBAJ"},
      {"archive.tar.gz", "ARC~IBY7.GZ"},
      {"\xC3\x84rger.txt", "\xC3\x84RGER.TXT"},  // only a to z are upper-cased
      {"\xC3\xA9t\xC3\xA9 2026.txt", "\xC3\xA9T~S5NP.TXT"},
      {"foo.", "FOO~OF7F"},
  };
  EXPECT_EQ(expected, Names());
}

TEST_F(DosNameAssignment, FirstArrivalKeepsTheName) {
  // "Game.zip" sorts before "game.zip", but came later.
  Create({"game.zip"});
  // The real name that sorts first does not win here: arrival is looked at before byte order.
  Create({"Game.zip"});
  EXPECT_EQ(
      (std::map<std::string, std::string>{{"game.zip", "GAME.ZIP"}, {"Game.zip", "GAM~S962.ZIP"}}),
      Names());
  // Two names of one file arrived together: the first in byte order keeps the name.
  Remove({"Game.zip"});
  // A hard link is a second name for the same file, so both share their time stamps and neither is
  // earlier. "G" sorts before "g", so Game.zip now takes the name game.zip held before.
  std::filesystem::create_hard_link(folder_.path() / "game.zip", folder_.path() / "Game.zip");
  EXPECT_EQ(
      (std::map<std::string, std::string>{{"Game.zip", "GAME.ZIP"}, {"game.zip", "GAM~S7YI.ZIP"}}),
      Names());
}

TEST_F(DosNameAssignment, AFileThereFirstKeepsItsAlias) {
  Create({"Release notes 2026.txt"});
  EXPECT_EQ("REL~KVHP.TXT", Names()["Release notes 2026.txt"]);
  // An upload really named like that alias does not take it over.
  Create({"rel~kvhp.txt"});
  // The upload fits 8.3, but its upper-cased form is taken, so it gets an alias hashed from its
  // own name.
  EXPECT_EQ((std::map<std::string, std::string>{{"Release notes 2026.txt", "REL~KVHP.TXT"},
                                                {"rel~kvhp.txt", "REL~8TUL.TXT"}}),
            Names());
  // Had it come first, it would keep its own name.
  Remove({"Release notes 2026.txt", "rel~kvhp.txt"});
  Create({"rel~kvhp.txt"});
  // The notes file now finds its first alias taken by a real file and moves to attempt 1, the same
  // REL~8AJ6.TXT as in the known answers.
  Create({"Release notes 2026.txt"});
  EXPECT_EQ((std::map<std::string, std::string>{{"rel~kvhp.txt", "REL~KVHP.TXT"},
                                                {"Release notes 2026.txt", "REL~8AJ6.TXT"}}),
            Names());
}

TEST_F(DosNameAssignment, HashCollisionTakesTheNextAttempt) {
  // Both names hash to the digits YNN5; the one there first keeps them.
  Create({"Report 09465.txt"});
  EXPECT_EQ("REP~YNN5.TXT", Names()["Report 09465.txt"]);
  Create({"Report 01850.txt"});
  // C6L2 comes from attempt 1 of the second file's name. The first file's alias is not touched by
  // the collision.
  std::map<std::string, std::string> expected = {{"Report 09465.txt", "REP~YNN5.TXT"},
                                                 {"Report 01850.txt", "REP~C6L2.TXT"}};
  EXPECT_EQ(expected, Names());
}

// "Report 01850.txt" wants YNN5, then C6L2, then CKW3; a file named REP~C6L2.TXT wants
// its own name first. Whatever order the files arrive in, no arrival renames a file
// that was there before it, and the same arrivals give the same names.
TEST_F(DosNameAssignment, AnArrivalNeverRenamesAFileAlreadyThere) {
  const std::vector<std::vector<std::string>> orders = {
      {"Report 09465.txt", "Report 01850.txt", "REP~C6L2.TXT", "game.zip", "GAME.ZIP"},
      {"Report 09465.txt", "REP~C6L2.TXT", "Report 01850.txt", "GAME.ZIP", "game.zip"},
      {"REP~C6L2.TXT", "Report 01850.txt", "Report 09465.txt", "Game.zip", "game.zip"},
      {"Report 01850.txt", "REP~C6L2.TXT", "GAM~S7YI.ZIP", "GAME.ZIP", "game.zip",
       "Report 09465.txt"},
  };
  std::vector<std::map<std::string, std::string>> finals;
  for (const auto& order : orders) {
    // These two calls cover the seven names used in the four orders, so each order begins with an
    // empty folder. On the first round there is nothing to remove.
    Remove(std::vector<std::string>(orders[0].begin(), orders[0].end()));
    Remove({"Game.zip", "GAM~S7YI.ZIP"});
    std::map<std::string, std::string> before;
    for (const std::string& name : order) {
      // One file for each call makes each of them a separate arrival, with its own time stamp.
      Create({name});
      std::map<std::string, std::string> now = Names();
      // A file that had vanished from the new reading would fail here as well, since now[realName]
      // then gives an empty name.
      for (const auto& [realName, dosName] : before)
        EXPECT_EQ(dosName, now[realName]) << realName << " renamed when " << name << " arrived";
      before = now;
    }
    finals.push_back(before);
  }
  // Report 01850.txt came before the file really named REP~C6L2.TXT and took that alias, so the
  // later file has to use an alias of its own.
  EXPECT_EQ((std::map<std::string, std::string>{{"Report 09465.txt", "REP~YNN5.TXT"},
                                                {"Report 01850.txt", "REP~C6L2.TXT"},
                                                {"REP~C6L2.TXT", "REP~PJN3.TXT"},
                                                {"game.zip", "GAME.ZIP"},
                                                {"GAME.ZIP", "GAM~8P7U.ZIP"}}),
            finals[0]);
  // Here REP~C6L2.TXT came before Report 01850.txt, which finds its first two aliases taken and
  // gets the third, CKW3.
  EXPECT_EQ((std::map<std::string, std::string>{{"Report 09465.txt", "REP~YNN5.TXT"},
                                                {"REP~C6L2.TXT", "REP~C6L2.TXT"},
                                                {"Report 01850.txt", "REP~CKW3.TXT"},
                                                {"GAME.ZIP", "GAME.ZIP"},
                                                {"game.zip", "GAM~S7YI.ZIP"}}),
            finals[1]);
  // Now Report 01850.txt is there before Report 09465.txt and keeps YNN5, so the other one moves
  // on to its second alias, DW0M.
  EXPECT_EQ((std::map<std::string, std::string>{{"REP~C6L2.TXT", "REP~C6L2.TXT"},
                                                {"Report 01850.txt", "REP~YNN5.TXT"},
                                                {"Report 09465.txt", "REP~DW0M.TXT"},
                                                {"Game.zip", "GAME.ZIP"},
                                                {"game.zip", "GAM~S7YI.ZIP"}}),
            finals[2]);
  // game.zip wants GAME.ZIP, then GAM~S7YI.ZIP, which a file of that name holds.
  EXPECT_EQ((std::map<std::string, std::string>{{"Report 01850.txt", "REP~YNN5.TXT"},
                                                {"REP~C6L2.TXT", "REP~C6L2.TXT"},
                                                {"GAM~S7YI.ZIP", "GAM~S7YI.ZIP"},
                                                {"GAME.ZIP", "GAME.ZIP"},
                                                {"game.zip", "GAM~L7BX.ZIP"},
                                                {"Report 09465.txt", "REP~DW0M.TXT"}}),
            finals[3]);
}

TEST_F(DosNameAssignment, UniqueWithinTheDirectory) {
  // The names are chosen to compete: five spellings of GAME.ZIP, two reports with the same first
  // alias, and files really named like aliases that others here would ask for.
  std::vector<std::string> names = {"Game.zip",
                                    "GAME.ZIP",
                                    "game.zip",
                                    "gAME.zIP",
                                    "Game.Zip",
                                    "Report 01850.txt",
                                    "Report 09465.txt",
                                    "REP~YNN5.TXT",
                                    "REP~DW0M.TXT",
                                    "GAM~S962.ZIP",
                                    "x",
                                    "X.",
                                    "x.."};
  // These share the start REP and the extension TXT, so nothing but the four digits keeps their
  // aliases apart.
  for (int i = 0; i < 300; ++i) names.push_back("Report " + std::to_string(i) + ".txt");
  // Created in one batch, so many of the files may have equal time stamps and be ordered by bytes
  // alone.
  Create(names);
  std::map<std::string, std::string> assigned = Names();
  // All 313 files must be listed; otherwise a file left out could hide a double name.
  ASSERT_EQ(names.size(), assigned.size());
  std::set<std::string> seen;
  for (const auto& [realName, dosName] : assigned) {
    EXPECT_TRUE(IsValidDosName(dosName)) << realName << " -> " << dosName;
    EXPECT_EQ(UpperCaseAscii(dosName), dosName) << realName;
    // insert reports false in `second` when the name is already in the set, which means two files
    // were given the same DOS name.
    EXPECT_TRUE(seen.insert(dosName).second) << dosName << " given twice, again to " << realName;
  }
}

TEST_F(DosNameAssignment, StableWhenOtherFilesComeAndGo) {
  std::vector<std::string> kept = {
      "Release notes 2026.txt",     "Game.zip",       "GAME.ZIP", "no extension at all", "readme",
      "\xC3\xA9t\xC3\xA9 2026.txt", "archive.tar.gz", "Read Me",  "Report 09465.txt"};
  std::vector<std::string> others = {"Other notes.txt", "OTHER.TXT", "zz top.mp3", "b", "Readme 2"};
  // The kept files arrive first. If the others came before them, removing those could free a name
  // and change what a kept file gets.
  Create(kept);
  Create(others);
  std::map<std::string, std::string> before = Names();
  Remove(others);
  // The newcomers resemble the kept files, with the same first letters or the same base with
  // another extension, but arrive later and so must not displace them.
  Create({"Release notes 2027.txt", "Game2.zip", "GAME.ARJ", "Games.zip", "another long name"});
  std::map<std::string, std::string> after = Names();
  // The names are compared with the earlier reading and not with fixed texts, as the point is that
  // they do not change.
  for (const std::string& name : kept) EXPECT_EQ(before[name], after[name]) << name;
}

}  // namespace
}  // namespace tolv
