/*
 * Follows a description text from raw bytes to a FILES.BBS entry that reads back as one record.
 * DescriptionLines cleans the text into lines; DescribeUpload gives a description with
 * continuation lines behind a marker, or one joined line when the marker is empty. The length test
 * also writes its results to disk and loads them with LoadDescriptionFile under the same marker,
 * which holds writer and reader to one format and one length limit.
 */
#include "areas/upload_description.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "areas/description_file.h"
#include "support/temp_dir.h"
#include "textio/file_channel.h"

namespace tolv {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

std::string Numbered(int from, int to, const char* lineEnd = "\r\n") {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Line " + std::to_string(i) + lineEnd;
  return text;
}

Lines NumberedLines(int from, int to) {
  Lines lines;
  for (int i = from; i <= to; ++i) lines.push_back("Line " + std::to_string(i));
  return lines;
}

TEST(UploadDescription, CleansTheMemberTextIntoLines) {
  const struct {
    const char* what;
    // A std::string because the control byte case holds a zero byte. Its literal needs the s
    // suffix; as a plain C string it would end at \x00 and the Ctrl-Z after it would go untested.
    std::string text;
    Lines lines;
  } cases[] = {
      {"one line",
       "SUPER GAME v1.0 - shoot the aliens\r\n",
       {"SUPER GAME v1.0 - shoot the aliens"}},
      {"12 lines", Numbered(1, 12), NumberedLines(1, 12)},
      {"30 lines: the first and 20 more", Numbered(1, 30), NumberedLines(1, 21)},
      {"empty lines before do not count", "\r\n \r\n" + Numbered(1, 30), NumberedLines(1, 21)},
      {"an empty 21st further line is dropped with what follows",
       Numbered(1, 20) + "\r\nLine 22\r\n", NumberedLines(1, 20)},
      {"CP437 box characters and 8-bit bytes kept",
       "\xC9\xCD\xCD\xBB\r\n\xBA GAME \xBA\r\n\xC8\xCD\xCD\xBC \xFF\x80\r\n",
       {"\xC9\xCD\xCD\xBB", "\xBA GAME \xBA", "\xC8\xCD\xCD\xBC \xFF\x80"}},
      {"control bytes become blanks, tab stays, Ctrl-Z ends the text",
       "Cool\x01game\x1b[5m!\tok\x7f\x00x\r\nnext\x1anever seen\r\n"s,
       {"Cool game [5m!\tok  x", "next"}},
      {"control bytes at the end are trailing blanks", "End\x07\x07\x08\r\n", {"End"}},
      {"Ctrl-Z first", "\x1aGAME\r\n", {}},
      {"CR LF, LF and CR line ends", "crlf\r\nlf\ncr\rend", {"crlf", "lf", "cr", "end"}},
      {"LF CR is two line ends, CR CR LF too", "a\n\rb\r\r\nc", {"a", "", "b", "", "c"}},
      {"empty", "", {}},
      {"blanks, tabs and line ends only", "\r\n   \r\n\t \n\r", {}},
      {"empty lines inside kept, trailing blanks and tabs dropped",
       "\r\n\r\n  First  \r\n\r\n  Third\t \r\n\r\n\r\n",
       {"  First", "", "  Third"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DescriptionLines(c.text), c.lines);
  }
}

// A continuation line is the marker, a blank and the line with its own indent, so "  by Joe" under
// "|" has three blanks after the bar. An empty line is the bare marker, with no trailing blank.
// Joining drops the indents and skips empty lines, leaving one blank between the parts.
TEST(UploadDescription, GivesContinuationLinesWithExtdescAndOneLineWithout) {
  const std::string diz = "  SUPER GAME v1.0  \r\n  by Joe\r\n\r\n\tFun for all!\r\n";
  const struct {
    const char* what;
    std::string text;
    const char* marker;
    std::string description;
    Lines continuation;
  } cases[] = {
      {"bar marker", diz, "|", "SUPER GAME v1.0", {"|   by Joe", "|", "| \tFun for all!"}},
      {"plus marker", diz, "+", "SUPER GAME v1.0", {"+   by Joe", "+", "+ \tFun for all!"}},
      {"blank marker", diz, " ", "SUPER GAME v1.0", {"    by Joe", " ", "  \tFun for all!"}},
      {"longer marker", diz, "->", "SUPER GAME v1.0", {"->   by Joe", "->", "-> \tFun for all!"}},
      {"no marker", diz, "", "SUPER GAME v1.0 by Joe Fun for all!", {}},
      {"no marker, one line", "\tJust one  \r\n", "", "Just one", {}},
      {"30 lines with a marker", Numbered(1, 30, "\n"), "|", "Line 1",
       [] {
         Lines lines;
         for (const std::string& line : NumberedLines(2, 21)) lines.push_back("| " + line);
         return lines;
       }()},
      {"30 lines without",
       Numbered(1, 30, "\n"),
       "",
       "Line 1 Line 2 Line 3 Line 4 Line 5 Line 6 Line 7 Line 8 Line 9 Line 10 Line 11 "
       "Line 12 Line 13 Line 14 Line 15 Line 16 Line 17 Line 18 Line 19 Line 20 Line 21",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<UploadDescription> upload = DescribeUpload(c.text, c.marker, "GAME.ZIP");
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->description, c.description);
    EXPECT_EQ(upload->continuation, c.continuation);
  }
}

TEST(UploadDescription, AnEmptyTextIsNoDescription) {
  // Both markers are tried because each takes its own path to the result. The Ctrl-Z literal is in
  // two pieces because a hex escape would otherwise swallow the "A" of "After".
  for (const char* marker : {"", "|"})
    for (const char* text : {"", "\r\n\r\n", "  \t \r\n",
                             "\x1a"
                             "After Ctrl-Z",
                             "\x01\x02\x1b\r\n"}) {
      SCOPED_TRACE(text);
      EXPECT_FALSE(DescribeUpload(text, marker, "GAME.ZIP").has_value());
    }
}

// The record FILES.BBS builds from the entry: name, blank, description, and for each
// continuation line a CR LF and the line; it may hold 32767 bytes.
std::string RecordOf(const std::string& name, const UploadDescription& upload) {
  std::string record = name + " " + upload.description;
  for (const std::string& line : upload.continuation) record += "\r\n" + line;
  return record;
}

// With the name "G" and a blank, 32765 bytes are left for the description. Joined, 32758 bytes and
// " second" fill that exactly. In the case cut before blanks, the cut at 32765 leaves two blanks
// at the end, and trimming them gives 32763.
TEST(UploadDescription, NeverMakesARecordLongerThanFilesBbsReads) {
  // "G", a blank and 32755 bytes leave 10 of the 32767: room for a CR LF and "| second".
  const std::string fits(32755, 'a');
  const struct {
    const char* what;
    std::string text;
    const char* marker;
    std::string description;
    Lines continuation;
  } cases[] = {
      {"first line too long: cut",
       std::string(40000, 'a') + "\r\nsecond",
       "|",
       std::string(32765, 'a'),
       {}},
      {"first line too long, joined",
       std::string(40000, 'a') + "\r\nsecond",
       "",
       std::string(32765, 'a'),
       {}},
      {"cut before blanks: they go too",
       std::string(32763, 'a') + "   b",
       "",
       std::string(32763, 'a'),
       {}},
      {"continuation line fits exactly", fits + "\r\nsecond", "|", fits, {"| second"}},
      {"one byte more: it is left out", fits + "a\r\nsecond", "|", fits + "a", {}},
      {"joined line fits exactly", fits + "123\r\nsecond", "", fits + "123 second", {}},
      {"one byte more: left out", fits + "1234\r\nsecond", "", fits + "1234", {}},
      {"a line that does not fit ends the description",
       "first\r\n" + std::string(40000, 'x') + "\r\nsmall\r\n",
       "|",
       "first",
       {}},
      {"and leaves no empty line last",
       "first\r\nsecond\r\n\r\n" + std::string(40000, 'x') + "\r\n",
       "|",
       "first",
       {"| second"}},
      {"the same joined", "first\r\n" + std::string(40000, 'x') + "\r\nsmall\r\n", "", "first", {}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<UploadDescription> upload = DescribeUpload(c.text, c.marker, "G");
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->description, c.description);
    EXPECT_EQ(upload->continuation, c.continuation);

    // Written as "/U" writes it and read back as the listing reads it: one record.
    std::string file = "G " + upload->description + "\r\n";
    // The marker is already part of each continuation line, so only the line end is added here.
    for (const std::string& line : upload->continuation) file += line + "\r\n";
    WriteBytes(dir / "FILES.BBS", file);
    Area area;
    area.path = dir.path().string() + "/";
    DirectoryCache directories;
    FileChannels files(directories);
    DescriptionTable table;
    LoadDescriptionFile(files, area, c.marker, table);
    // Fatal on failure, because records[1], the first record, is read next. A count above one
    // would mean that a continuation line was taken for a record of its own.
    ASSERT_EQ(table.records.Count(), 1u);
    EXPECT_EQ(table.records[1], RecordOf("G", *upload));
  }
  // A name of 32767 bytes fills the record by itself, so not even a shortened description is
  // possible.
  EXPECT_FALSE(DescribeUpload("text", "|", std::string(32767, 'N')).has_value());
}

}  // namespace
}  // namespace tolv
