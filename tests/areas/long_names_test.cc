#include "areas/long_names.h"

#include <gtest/gtest.h>

#include <string>

#include "areas/description_file.h"

namespace tolv {
namespace {

TEST(LongNames, EntryReadFromBetweenItsQuotes) {
  const struct {
    std::string record;
    std::string name;
    std::string description;
  } cases[] = {
      {"\"Release notes 2026.txt\" The notes", "Release notes 2026.txt", "The notes"},
      {"\"say \"\"hi\"\".txt\"   Doubled quotes", "say \"hi\".txt", "Doubled quotes"},
      {"\"\"\"\" A lone quote", "\"", "A lone quote"},
      {"\"tab\tname.zip\"", "tab\tname.zip", ""},
      {"\"[1] first.zip\"no blank after the quote", "[1] first.zip", "no blank after the quote"},
      {"\"a b.zip\" First\r\n| second", "a b.zip", "First\r\n| second"},
      // Without a closing quote on its own line, the line reads as without LONGNAMES.
      {"\"a b.zip First", "\"a", "b.zip First"},
      {"\"a\"\" b.zip", "\"a\"\"", "b.zip"},
      {"\"a b.zip\r\n| b\" c", "\"a", "b.zip\r\n| b\" c"},
      // An empty name is no name.
      {"\"\" desc", "\"\"", "desc"},
      // Unquoted names as ever.
      {"GAME.ZIP A game", "GAME.ZIP", "A game"},
      {"say\"hi\".txt desc", "say\"hi\".txt", "desc"},
  };
  for (const auto& c : cases) {
    NamedEntry entry = ReadEntry(c.record, true);
    EXPECT_EQ(c.name, entry.name) << c.record;
    EXPECT_EQ(c.description, entry.description) << c.record;
    Entry plain = SplitEntry(c.record);
    NamedEntry without = ReadEntry(c.record, false);
    EXPECT_EQ(plain.name, without.name) << "without LONGNAMES: " << c.record;
    EXPECT_EQ(plain.description, without.description) << "without LONGNAMES: " << c.record;
  }
}

TEST(LongNames, RealNameAsANewEntryWritesIt) {
  const struct {
    std::string realName;
    std::string marker;
    std::string written;  // empty: no entry can name the file
  } cases[] = {
      {"readme.txt", "", "readme.txt"},
      {"telegard-3.09.zip", "", "telegard-3.09.zip"},
      {"Release notes 2026.txt", "", "\"Release notes 2026.txt\""},
      {"tab\tname.zip", "", "\"tab\tname.zip\""},
      {"say \"hi\".txt", "", "\"say \"\"hi\"\".txt\""},
      {"say\"hi\".txt", "", "\"say\"\"hi\"\".txt\""},
      {"\"", "", "\"\"\"\""},
      // A first byte that makes a text line.
      {"[1]first.zip", "", "\"[1]first.zip\""},
      {"+plus.zip", "", "\"+plus.zip\""},
      {"=eq", "", "\"=eq\""},
      {"<a>", "", "\"<a>\""},
      {";semi", "", "\";semi\""},
      {",comma", "", "\",comma\""},
      {"|pipe", "", "\"|pipe\""},
      {"-dash.zip", "", "-dash.zip"},
      {"\xE9t\xE9.txt", "", "\xE9t\xE9.txt"},
      // A line that begins with the EXTDESC text would continue the record before it.
      {"-dash.zip", "-", "\"-dash.zip\""},
      {"ab", "abc", "\"ab\""},
      {"abd", "abc", "abd"},
      // Names no entry line can hold.
      {"two\r\nlines.zip", "", ""},
      {"line\nfeed.zip", "", ""},
      {"esc\x1b[2J.zip", "", ""},
      {"ctrl\x1az.zip", "", ""},
      {"star*.zip", "", ""},
      {"what?.zip", "", ""},
      {"back\\slash.zip", "", ""},
      {"c:colon.zip", "", ""},
  };
  for (const auto& c : cases) {
    std::optional<std::string> written = EntryNameFor(c.realName, c.marker);
    EXPECT_EQ(c.written, written.value_or("")) << c.realName;
    if (!written) continue;
    // What is written reads back as the name, on an entry line of its own.
    std::string line = *written + " Not described";
    EXPECT_TRUE(IsEntryLine(line)) << line;
    EXPECT_FALSE(!c.marker.empty() && line.starts_with(c.marker)) << line;
    EXPECT_EQ(c.realName, ReadEntry(line, true).name) << line;
    EXPECT_EQ("Not described", ReadEntry(line, true).description) << line;
  }
}

}  // namespace
}  // namespace tolv
