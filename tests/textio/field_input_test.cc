/*
 * Checks how ReadField and ReadLine cut a file's bytes into strings: at commas, quotes, blanks and
 * the four kinds of line end, up to the first Ctrl-Z or the end. The tables of bytes and expected
 * values go through ReadAll, which writes a real file, opens it as number 1 and reads until
 * AtEndOfFile or a failure. Two tests drive a channel by hand instead, to mix both readers on one
 * position and to read past the end.
 */
#include "textio/field_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "support/temp_dir.h"
#include "textio/file_channel.h"

namespace tolv {
namespace {

using testing::TempDir;
using testing::WriteBytes;

enum class Reader { kFields, kLines };

// What one reading gave. The values read before a failure are kept, so a case can expect both.
struct Outcome {
  std::vector<std::string> values;
  int failure = 0;  // the failure number that ended the reading, 0 for none
};

// Writes the bytes to a file, opens it for input and reads it the way the readers of
// the program do: the end-of-file test before every read.
Outcome ReadAll(std::string_view bytes, Reader reader) {
  TempDir dir;
  WriteBytes(dir / "IN.TXT", bytes);
  // Declared before files, which is built on it, and so destroyed after it.
  DirectoryCache directories;
  FileChannels files(directories);
  files.OpenFile(dir / "IN.TXT", 1, OpenMode::kInput);
  FileChannel& channel = files.Channel(1);
  Outcome outcome;
  try {
    // The test runs before each read, so a file that is empty or starts with Ctrl-Z gives no
    // values and no failure.
    while (!AtEndOfFile(channel))
      outcome.values.push_back(reader == Reader::kFields ? ReadField(channel) : ReadLine(channel));
  } catch (const Failure& failure) {
    outcome.failure = static_cast<int>(failure.number());
  }
  // Reached after a failure too, since the catch above has ended it.
  files.CloseFile(1);
  return outcome;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> values;
  int failure = 0;
};

void Check(const std::vector<Case>& cases, Reader reader) {
  for (const Case& c : cases) {
    Outcome outcome = ReadAll(c.bytes, reader);
    EXPECT_EQ(c.values, outcome.values) << c.what;
    EXPECT_EQ(c.failure, outcome.failure) << c.what;
  }
}

// Given when blanks are all that is left: AtEndOfFile still says no, but ReadField skips the
// blanks and finds no field. ReadLine returns the same blanks as a line.
constexpr int kPastEnd = 62;
// Given for a string of more than 32767 bytes.
constexpr int kIllegal = 5;

using namespace std::string_literals;

// A closing quote ends the field by itself; blanks after it and then one comma or one line end are
// consumed with it, so "abc"   ,x gives two fields and no empty one between them. Literals that
// hold a NUL carry the s suffix, because a plain literal would end at the NUL when it becomes a
// std::string.
TEST(FieldInput, FieldsOfDosTextFiles) {
  Check(
      {
          {"last field of a line needs no comma", "AVAIL\r\nX\r\n", {"AVAIL", "X"}},
          {"comma then line end gives an empty field", "a,\r\nb\r\n", {"a", "", "b"}},
          {"empty lines are empty fields", "\r\n\r\nx\r\n", {"", "", "x"}},
          {"double comma", "a,,b\r\n", {"a", "", "b"}},
          {"blanks around commas go", "  path  , x ,y  \r\n", {"path", "x", "y"}},
          {"blanks inside stay", "REM a remark\r\n", {"REM a remark"}},
          {"a leading tab goes, a trailing tab stays", "\tab\t  ,x\r\n", {"ab\t", "x"}},
          {"blanks then line end", "   \r\nx\r\n", {"", "x"}},
          {"quotes keep commas and blanks", "\"a, b\",\"  x  \"\r\n", {"a, b", "  x  "}},
          {"quoted field over two lines", "\"a\r\nb\"\r\nc\r\n", {"a\r\nb", "c"}},
          {"text after the closing quote starts the next field",
           "\"abc\"def,x\r\n",
           {"abc", "def", "x"}},
          {"blanks then comma after the closing quote", "\"abc\"   ,x\r\n", {"abc", "x"}},
          {"blanks then CR LF after the closing quote", "\"abc\"  \r\nx\r\n", {"abc", "x"}},
          {"lone CR after the closing quote", "\"abc\"\rx\r\n", {"abc", "x"}},
          {"blanks before the opening quote", "   \"q\" \r\n", {"q"}},
          {"empty quotes", "\"\"\r\n", {""}},
          {"file ends inside quotes", "\"abc", {"abc"}},
          {"tab then quote: the text between the quotes", "\t\"ab\"cd,x\r\n", {"ab", "x"}},
          {"tab then quote without a closing one", "\t\"ab  \r\n", {"ab  "}},
          {"a quote inside an unquoted field stays", "ab\"c\"d\r\n", {"ab\"c\"d"}},
          {"LF alone ends a field", "a\nb,c\r\n", {"a", "b", "c"}},
          {"LF CR ends a field", "a\n\rb\r\n", {"a", "b"}},
          {"CR CR LF: a field, then an empty one", "a\r\r\nb\r\n", {"a", "", "b"}},
          {"lone CR ends a field", "a\rb\r\n", {"a", "b"}},
          {"NUL vanishes", "a\0b,\"c\0d\"\r\n"s, {"ab", "cd"}},
          {"bytes from 128 up are data", "\xe9\xff,\x80\r\n", {"\xe9\xff", "\x80"}},
          {"Ctrl-Z in mid-file ends it", "a,b\x1a,c\r\n", {"a", "b"}},
          {"Ctrl-Z after the last line", "a\r\n\x1a", {"a"}},
          {"Ctrl-Z inside quotes ends the field and the file", "\"ab\x1a\"c\r\n", {"ab"}},
          {"last line without CR LF", "x\r\nlast", {"x", "last"}},
          {"empty file", "", {}},
          {"blanks only up to the end", "a\r\n   ", {"a"}, kPastEnd},
          {"blanks only, nothing else", "  ", {}, kPastEnd},
      },
      Reader::kFields);
}

// Unlike a field, a line keeps its blanks, commas and quotes, and a last line of blanks is a value
// rather than a failure. The literal with Ctrl-Z in mid-line is split in two because cd would
// otherwise be read as more digits of the hex escape.
TEST(FieldInput, LinesOfDosTextFiles) {
  Check(
      {
          {"two lines", "one\r\ntwo\r\n", {"one", "two"}},
          {"nothing is trimmed or split", "\t a, \"b\" ,c  \r\n", {"\t a, \"b\" ,c  "}},
          {"empty lines", "\r\n\r\n", {"", ""}},
          {"lone CR ends a line", "a\rb\r\n", {"a", "b"}},
          {"LF alone ends a line", "a\nb\nc\r\n", {"a", "b", "c"}},
          {"LF CR ends a line", "a\n\rb\r\n", {"a", "b"}},
          {"CR CR LF: a line, then an empty one", "a\r\r\nb", {"a", "", "b"}},
          {"NUL vanishes", "x\0y\r\n"s, {"xy"}},
          {"last line without CR LF", "a\r\nlast", {"a", "last"}},
          {"Ctrl-Z after the last line", "a\r\n\x1a", {"a"}},
          {"Ctrl-Z in mid-line ends the file",
           "ab\x1a"
           "cd\r\nef\r\n",
           {"ab"}},
          {"a line of blanks is a line", "a\r\n   ", {"a", "   "}},
      },
      Reader::kLines);
}

// One LF is a whole line end here, and a CR LF among them still counts once. A CR behind the
// Ctrl-Z has no effect on the lines before it.
TEST(FieldInput, UnixTextFilesEndLinesAtLineFeeds) {
  Check(
      {
          {"each LF ends a field", "a\nb\n", {"a", "b"}},
          {"commas and LFs", "a,b\nc", {"a", "b", "c"}},
          {"an empty line", "a\n\nb\n", {"a", "", "b"}},
          {"blanks before the LF go", "a  \n b\n", {"a", "b"}},
          {"quotes still keep an LF", "\"x\ny\"\nz\n", {"x\ny", "z"}},
          {"LF after the closing quote", "\"x\"  \ny\n", {"x", "y"}},
          {"nothing after the first Ctrl-Z is read", "a\nb\x1a\r\nc", {"a", "b"}},
          {"a CR LF among LF lines", "a\nb\nc\r\nd\n", {"a", "b", "c", "d"}},
          {"blanks only up to the end", "a\n   ", {"a"}, kPastEnd},
      },
      Reader::kFields);
  Check(
      {
          {"each LF ends a line", "a\nb\n", {"a", "b"}},
          {"an empty line", "a\n\nb", {"a", "", "b"}},
          {"nothing after the first Ctrl-Z is read", "a\nb\x1a\rc", {"a", "b"}},
          {"a CR LF among LF lines", "a\nb\nc\r\nd\n", {"a", "b", "c", "d"}},
      },
      Reader::kLines);
}

// CR LF, LF CR, a CR alone and an LF alone each end one line, and a field with it;
// the pair is read from the left, so CR LF CR is a pair and a CR alone.
TEST(FieldInput, EveryKindOfLineEndEndsOneLine) {
  // The empty strings show the count: in a LF CR LF b the first two control bytes are one end, the
  // last LF is a second, and the line between them is empty.
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\r\n\rb", {"a", "", "b"}},
      {"a\r\n\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\n\r\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\r\n\r", {"", ""}},
      {"a\rb\nc\r\nd\n\re", {"a", "b", "c", "d", "e"}},
      {"GONE.ZIP old\nB.ZIP second\nC.ZIP third\r\nD.ZIP x\n",
       {"GONE.ZIP old", "B.ZIP second", "C.ZIP third", "D.ZIP x"}},
      {"DOS line\r\nappended\nby a Unix tool\n", {"DOS line", "appended", "by a Unix tool"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.lines, ReadAll(c.bytes, Reader::kLines).values) << c.bytes;
    // Without commas or quotes, each line is one field, trimmed.
    EXPECT_EQ(c.lines, ReadAll(c.bytes, Reader::kFields).values) << c.bytes;
  }
  Check(
      {
          {"commas and every line end", "x,y\nz\r\nw\n\rv\rq", {"x", "y", "z", "w", "v", "q"}},
          {"LF CR after the closing quote", "\"q\"\n\rnext", {"q", "next"}},
          {"blanks and LF after the closing quote", "\"q\"  \nnext", {"q", "next"}},
          {"LF LF after the closing quote", "\"q\"\n\nnext", {"q", "", "next"}},
          {"quotes keep the line ends inside", "\"a\nb\rc\"\nd", {"a\nb\rc", "d"}},
      },
      Reader::kFields);
}

TEST(FieldInput, ReadsContinueWhereThePreviousStopped) {
  TempDir dir;
  // The reads below share one position. The first ReadField takes the comma after REM, so ReadLine
  // starts at rest; the second takes the whole CR LF, so ReadLine gets the next line. After NEXT
  // and its comma just the line end is left, which reads as an empty line.
  WriteBytes(dir / "CFG", "REM,rest of, line \r\nREM\r\nwhole,line\r\nNEXT,\r\nX");
  DirectoryCache directories;
  FileChannels files(directories);
  files.OpenFile(dir / "CFG", 1, OpenMode::kInput);
  FileChannel& channel = files.Channel(1);
  EXPECT_EQ("REM", ReadField(channel));
  EXPECT_EQ("rest of, line ", ReadLine(channel));
  EXPECT_EQ("REM", ReadField(channel));
  EXPECT_EQ("whole,line", ReadLine(channel));
  EXPECT_EQ("NEXT", ReadField(channel));
  EXPECT_EQ("", ReadLine(channel));
  EXPECT_FALSE(AtEndOfFile(channel));
  EXPECT_EQ("X", ReadLine(channel));
  EXPECT_TRUE(AtEndOfFile(channel));
  // Asked twice, because the test must not move the position or change its answer.
  EXPECT_TRUE(AtEndOfFile(channel));
}

TEST(FieldInput, ReadingAtTheEndFails) {
  const struct {
    const char* bytes;
    // Ctrl-Z counts as the end, so the b after it is not a line to be read.
    int readsBefore;  // lines read before the failing read
  } cases[] = {{"", 0},
               {"a\r\n", 1},
               {"a", 1},
               {"a\r\n\x1a"
                "b\r\n",
                1},
               {"\x1a", 0}};
  for (const auto& c : cases) {
    for (Reader reader : {Reader::kFields, Reader::kLines}) {
      TempDir dir;
      WriteBytes(dir / "IN", c.bytes);
      DirectoryCache directories;
      FileChannels files(directories);
      files.OpenFile(dir / "IN", 1, OpenMode::kInput);
      FileChannel& channel = files.Channel(1);
      // ReadLine brings the channel to the end for both readers; the reader under test makes just
      // the failing read.
      for (int i = 0; i < c.readsBefore; ++i) ReadLine(channel);
      EXPECT_TRUE(AtEndOfFile(channel)) << c.bytes;
      try {
        if (reader == Reader::kFields)
          ReadField(channel);
        else
          ReadLine(channel);
        ADD_FAILURE() << "read past the end of " << c.bytes;
      } catch (const Failure& failure) {
        EXPECT_EQ(FailureNumber::kInputPastEndOfFile, failure.number()) << c.bytes;
      }
    }
  }
}

// Whole lines of 1000 bytes that take up the first bytes of a file, leaving fewer than
// 1002 of the `bytes` for the caller; and the lines they are.
std::pair<std::string, std::vector<std::string>> Filler(std::size_t bytes) {
  std::pair<std::string, std::vector<std::string>> filler;
  // A line is added while there is room for two, so with 5000 bytes three lines take 3006 and 1994
  // are left for the caller. Below 2004 bytes no line is added.
  while (filler.first.size() + 2 * 1002 <= bytes) {
    filler.second.push_back(std::string(1000, 'f'));
    filler.first += filler.second.back() + "\r\n";
  }
  return filler;
}

// lines comes by value, so leadLines can be extended again for the next case.
std::vector<std::string> Then(std::vector<std::string> lines,
                              std::initializer_list<std::string> more) {
  lines.insert(lines.end(), more);
  return lines;
}

TEST(FieldInput, LinesAndFieldsCrossBlockBoundaries) {
  // Lines of 1000 bytes lead up to the block's edge, so that the one reaching it stays well under
  // the 32767 bytes a string may hold.
  constexpr std::size_t kBlock = FileChannel::kBlockSize;
  const auto [lead, leadLines] = Filler(kBlock);
  // The last byte of the first block is the one after `last`.
  const std::string last(kBlock - 1 - lead.size(), 'a');
  // One byte longer than last, this fills the block and puts the Ctrl-Z first in the second one.
  const std::string full(kBlock - lead.size(), 'c');
  Check(
      {
          {"CR ends a block, LF starts the next", lead + last + "\r\nb\r\n",
           Then(leadLines, {last, "b"})},
          {"CR ends a block, the next starts with data", lead + last + "\rb\r\n",
           Then(leadLines, {last, "b"})},
          {"LF ends a block, CR starts the next", lead + last + "\n\rb\n",
           Then(leadLines, {last, "b"})},
          {"CR ends a block, another CR starts the next", lead + last + "\r\rb",
           Then(leadLines, {last, "", "b"})},
          {"Ctrl-Z starts the second block",
           lead + full +
               "\x1a"
               "d",
           Then(leadLines, {full})},
      },
      Reader::kLines);
  Check({{"comma ends a block", lead + last + ",b", Then(leadLines, {last, "b"})}},
        Reader::kFields);

  std::string many;
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) {
    lines.push_back("line " + std::to_string(i));
    many += lines.back() + "\r\n";
  }
  Check({{"500 lines", many, lines}}, Reader::kLines);
}

TEST(FieldInput, StringsHoldAtMost32767Bytes) {
  // The comma or line end after the string does not count towards the limit: 32767 bytes pass with
  // either behind them, 32768 fail and give no value.
  const std::string longest(32767, 'x');
  const std::string tooLong(32768, 'x');
  Check({{"longest line", longest + "\r\n", {longest}},
         {"line too long", tooLong + "\r\n", {}, kIllegal}},
        Reader::kLines);
  Check({{"longest field", longest + ",y\r\n", {longest, "y"}},
         {"field too long", tooLong + "\r\n", {}, kIllegal},
         {"quoted field too long", "\"" + tooLong + "\"", {}, kIllegal}},
        Reader::kFields);
}

}  // namespace
}  // namespace tolv
