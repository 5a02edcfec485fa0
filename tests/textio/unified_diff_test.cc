/*
 * Checks unified diffs in two ways: small inputs against the exact expected text, and a wider set
 * by letting the external `patch` program rebuild the new bytes from the old ones and the diff.
 * The second way accepts any correct diff, so it also suits shuffled and random inputs whose hunks
 * aren't written down here. Helpers build the inputs from fixed seeds and count the removed and
 * added lines, which catches diffs that patch correctly but replace more than they need to. The
 * `patch` tests need that program and a shell that understands single quotes.
 */
#include "textio/unified_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tolv {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Drops the two header lines. The diff must contain a hunk: for an empty one find returns npos and
// substr throws, so equal inputs are checked without this helper.
std::string Body(const std::string& diff) { return diff.substr(diff.find("@@")); }

TEST(UnifiedDiff, HunksAsDiffShowsThem) {
  auto numbered = [](int from, int to, const char* end) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "L" + std::to_string(i) + end;
    return text;
  };
  const std::string twenty = numbered(1, 20, "\n");
  // Replaces the first match in its own copy of the text. Callers include the line end in the
  // searched line, so a longer number can't match by its beginning; a line that isn't there makes
  // replace throw.
  auto replaced = [&](std::string text, const std::string& line, const std::string& by) {
    return text.replace(text.find(line), line.size(), by);
  };
  // Each change takes three lines of context. Between L3 and L10 lie six lines, all claimed, so
  // the hunks join; between L3 and L11 lie seven, and L7 belongs to neither. A count of 1 is left
  // out of the hunk header, and an empty side is written "0,0". A last line that only gains its
  // line end counts as removed and added, with the marker after the side that lacks it.
  const struct {
    const char* what;
    std::string before, after, body;
  } cases[] = {
      {"one line changed, three lines of context on each side", numbered(1, 10, "\n"),
       replaced(numbered(1, 10, "\n"), "L5\n", "X5\n"),
       "@@ -2,7 +2,7 @@\n L2\n L3\n L4\n-L5\n+X5\n L6\n L7\n L8\n"},
      {"changes six lines apart share a hunk", twenty,
       replaced(replaced(twenty, "L3\n", "X3\n"), "L10\n", "X10\n"),
       "@@ -1,13 +1,13 @@\n L1\n L2\n-L3\n+X3\n L4\n L5\n L6\n L7\n L8\n L9\n-L10\n+X10\n"
       " L11\n L12\n L13\n"},
      {"changes seven lines apart do not", twenty,
       replaced(replaced(twenty, "L3\n", "X3\n"), "L11\n", "X11\n"),
       "@@ -1,6 +1,6 @@\n L1\n L2\n-L3\n+X3\n L4\n L5\n L6\n"
       "@@ -8,7 +8,7 @@\n L8\n L9\n L10\n-L11\n+X11\n L12\n L13\n L14\n"},
      {"a CR LF line keeps its CR", "A.ZIP a\r\nB.ZIP b\r\n", "A.ZIP a\r\nB.ZIP B\r\n",
       "@@ -1,2 +1,2 @@\n A.ZIP a\r\n-B.ZIP b\r\n+B.ZIP B\r\n"},
      {"a last line without its end, ended before an added line", "A.ZIP a\r\nB.ZIP b",
       "A.ZIP a\r\nB.ZIP b\r\nC.ZIP new\r\n",
       "@@ -1,2 +1,3 @@\n A.ZIP a\r\n-B.ZIP b\n\\ No newline at end of file\n+B.ZIP b\r\n"
       "+C.ZIP new\r\n"},
      {"a last line without its end on both sides", "a\nb", "A\nb",
       "@@ -1,2 +1,2 @@\n-a\n+A\n b\n\\ No newline at end of file\n"},
      {"lines added to an empty file", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"every line removed", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
      {"a single line each", "a\n", "b\n", "@@ -1 +1 @@\n-a\n+b\n"},
      {"lines appended after the context", numbered(1, 5, "\r\n"),
       numbered(1, 5, "\r\n") + "NEW.ZIP x\r\n",
       "@@ -3,3 +3,4 @@\n L3\r\n L4\r\n L5\r\n+NEW.ZIP x\r\n"},
  };
  for (const auto& c : cases) {
    const std::string diff = UnifiedDiff("UP/FILES.BBS", c.before, c.after);
    // Position 0 ties the headers to the start, and the closing "@@" shows that no further line
    // stands between them and the first hunk.
    EXPECT_EQ(0u, diff.find("--- UP/FILES.BBS\n+++ UP/FILES.BBS (after tolv)\n@@")) << c.what;
    EXPECT_EQ(c.body, Body(diff)) << c.what;
  }
  // Equal inputs give an empty string, without even the headers.
  EXPECT_EQ("", UnifiedDiff("UP/FILES.BBS", twenty, twenty));
  EXPECT_EQ("", UnifiedDiff("UP/FILES.BBS", "", ""));
}

// A line feed written raw in the name would split the header in two, so such a name is put in
// quotes with its special characters escaped.
TEST(UnifiedDiff, HeadersStayOneLineEach) {
  const std::string diff = UnifiedDiff("UP/odd\nname\t\"1\"", "a\n", "b\n");
  EXPECT_EQ(0u, diff.find("--- \"UP/odd\\nname\\t\\\"1\\\"\"\n"
                          "+++ \"UP/odd\\nname\\t\\\"1\\\"\" (after tolv)\n@@ -1 +1 @@\n"))
      << diff;
  // A DOS path keeps its backslashes as they are.
  EXPECT_EQ(0u, UnifiedDiff("C:\\BBS\\UP\\FILES.BBS", "a\n", "b\n")
                    .find("--- C:\\BBS\\UP\\FILES.BBS\n+++ C:\\BBS\\UP\\FILES.BBS (after tolv)\n"));
}

// What `patch` makes of the old bytes and the diff.
std::string Patched(const std::string& before, const std::string& diff) {
  TempDir work;
  WriteBytes(work / "FILES.BBS", before);
  WriteBytes(work / "changes.diff", diff);
  // Naming the target file keeps `patch` from picking one by the diff's headers. Zero fuzz demands
  // that the context match exactly, so wrong context lines fail instead of being tolerated, and
  // batch mode keeps it from waiting for an answer.
  const std::string command = "patch --batch --quiet --forward --fuzz=0 --no-backup-if-mismatch '" +
                              (work / "FILES.BBS") + "' '" + (work / "changes.diff") + "'";
  const int status = std::system(command.c_str());
  // A failure here doesn't stop the helper: it still returns the file as `patch` left it, and the
  // caller compares that.
  EXPECT_EQ(0, status) << "patch failed (Debian: apt install patch): " << command;
  return ReadBytes(work / "FILES.BBS");
}

struct Counted {
  std::size_t removed = 0, added = 0;
};

Counted CountLines(const std::string& diff) {
  Counted counted;
  std::size_t at = diff.find("\n@@");  // past the two headers
  // Here `at` is always the line feed before a line, so at + 1 is that line's first character. The
  // loop ends at the final line feed or when none is left. Context lines begin with a space, so a
  // heading made of dashes isn't counted, and an empty diff yields zeros.
  for (; at != std::string::npos && at + 1 < diff.size(); at = diff.find('\n', at + 1)) {
    if (diff[at + 1] == '-') ++counted.removed;
    if (diff[at + 1] == '+') ++counted.added;
  }
  return counted;
}

// Entry i has the same text in every call with the same line end, so ranges can be joined: 0 to 9
// followed by 15 to 39 is the 40-entry list without five lines.
std::string Entries(int count, const std::string& end, int from = 0) {
  std::string text;
  for (int i = from; i < from + count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "F%06d.ZIP", i);
    text += std::string(name) + "  A file of the board, number " + std::to_string(i) + end;
  }
  return text;
}

// A FILES.BBS in the order uploads came, and the same sorted: every entry moves, and
// the headings and continuation lines repeat, so few lines are unique.
std::pair<std::string, std::string> UnsortedAndSorted(int count, std::uint32_t seed) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    std::string record = Entries(1, "\r\n", i);
    // The continuation line is part of its record, so shuffling moves it along with its entry.
    if (i % 3 == 0) record += "                                | more about it\r\n";
    records.push_back(record);
  }
  std::vector<std::string> shuffled = records;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
  std::string before = "-------- Uploads --------\r\n", after = before;
  for (const std::string& record : shuffled) before += record;
  for (const std::string& record : records) after += record;
  return {before, after};
}

std::string RandomLetters(int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Only three different lines are possible, so none is likely to be unique in a long text.
    text.push_back(static_cast<char>('a' + random() % 3));
    text.push_back('\n');
  }
  return text;
}

TEST(UnifiedDiff, PatchMakesTheNewBytesFromTheOld) {
  const std::string crlf = Entries(40, "\r\n");
  const std::string lf = Entries(40, "\n");
  const auto [unsorted, sorted] = UnsortedAndSorted(300, 7);
  const auto [bigUnsorted, bigSorted] = UnsortedAndSorted(100000, 11);
  const std::string big = Entries(100000, "\r\n");
  std::string bigEdited = big;
  // 11 is the length of "number 17" with its CR LF. The edits here and below change one line, drop
  // one and add one, which makes two removed and two added.
  bigEdited.replace(bigEdited.find("number 17\r\n"), 11, "number 17, changed\r\n");
  // Building the entry again gives the exact number of bytes to erase, line end included.
  bigEdited.erase(bigEdited.find("F050000.ZIP"), Entries(1, "\r\n", 50000).size());
  bigEdited += "NEW.ZIP  Just uploaded\r\n";
  const std::string eightBit = "\xC9\xCD\xCD\xBB Uploads \xC9\xCD\xCD\xBB\r\nA.ZIP  Caf\x82\r\n";

  // Only LF ends a line: "A.ZIP a\rB.ZIP b\r" is a single line, so one goes and two come. The
  // Ctrl-Z stands on a last line without an end and is equal on both sides, so adding an entry
  // before it removes nothing.
  const struct {
    const char* what;
    std::string before, after;
    long removed, added;  // the lines the diff must take away and add; -1: any
  } cases[] = {
      {"lines appended", crlf, crlf + Entries(2, "\r\n", 500), 0, 2},
      {"lines removed", crlf, Entries(10, "\r\n") + Entries(25, "\r\n", 15), 5, 0},
      {"lines changed in an LF file", lf, Entries(5, "\n") + "CHANGED\n" + Entries(34, "\n", 6), 1,
       1},
      {"sorted", unsorted, sorted, -1, -1},
      {"old empty", "", crlf, 0, 40},
      {"new empty", lf, "", 40, 0},
      {"no last line end, then one", "A.ZIP a\r\nB.ZIP b", "A.ZIP a\r\nB.ZIP b\r\nC.ZIP c\r\n", 1,
       2},
      {"one last line end, then none", "A.ZIP a\nB.ZIP b\n", "A.ZIP a\nB.ZIP b", 1, 1},
      {"Ctrl-Z at the end kept", "A.ZIP a\r\n\x1a", "A.ZIP a\r\nB.ZIP b\r\n\x1a", 0, 1},
      {"8-bit bytes", eightBit, eightBit + "B.ZIP  \xAB\xFE\xFF\x80\r\n", 0, 1},
      {"CR alone ends no diff line", "A.ZIP a\rB.ZIP b\r", "A.ZIP a\r\nB.ZIP b\r\n", 1, 2},
      {"line ends of both kinds", "A.ZIP a\nB.ZIP b\r\n", "A.ZIP a\r\nB.ZIP b\r\n", 1, 1},
      {"few unique lines", RandomLetters(2000, 1), RandomLetters(2000, 2), -1, -1},
      {"nothing in common", std::string(3000, 'x') + "\n", std::string(3000, 'y'), 1, 1},
      {"100,000 lines, a few changed", big, bigEdited, 2, 2},
      {"100,000 lines sorted", bigUnsorted, bigSorted, -1, -1},
  };
  for (const auto& c : cases) {
    const std::string diff = UnifiedDiff("FILES.BBS", c.before, c.after);
    // EXPECT_TRUE on the comparison keeps texts of 100,000 lines out of the failure message.
    EXPECT_TRUE(c.after == Patched(c.before, diff)) << c.what;
    const Counted counted = CountLines(diff);
    // The sign is tested before the cast, since -1 as std::size_t would be a huge count.
    if (c.removed >= 0) {
      EXPECT_EQ(static_cast<std::size_t>(c.removed), counted.removed) << c.what;
    }
    if (c.added >= 0) {
      EXPECT_EQ(static_cast<std::size_t>(c.added), counted.added) << c.what;
    }
  }
}

}  // namespace
}  // namespace tolv
