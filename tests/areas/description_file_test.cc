/*
 * Two tables of literal records pin down how a description file is read: one settles whether a
 * record is a file entry or plain text, the other where an entry's name stops and its description
 * starts.
 */
#include "areas/description_file.h"

#include <gtest/gtest.h>

#include <string>

namespace tolv {
namespace {

// Letters, digits, dash, underscore, tab, a double quote and bytes from 0x80 up make an entry; an
// empty record has no first byte and counts as text.
TEST(DescriptionFile, EntryLinesByTheirFirstByte) {
  const struct {
    std::string record;
    bool entry;
  } cases[] = {
      {"GAME.ZIP A fine game", true},
      {"game.zip lower case", true},
      {"1STREAD.ME", true},
      {"-dash", true},
      {"_under", true},
      {"\tTAB first", true},
      {"\x80\xE9t\xE9", true},
      {"Uploads of the week", true},
      {"\"Quoted name.zip\" is still an entry by its first byte", true},
      {"", false},
      {" indented", false},
      {".hidden", false},
      {"\\path", false},
      {"/slash", false},
      {"[0] counter", false},
      {"]", false},
      {":colon", false},
      {"| continuation", false},
      {"<less", false},
      {">more", false},
      {"+ plus", false},
      {"=equals", false},
      {";semicolon", false},
      {",comma", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.entry, IsEntryLine(c.record)) << '"' << c.record << '"';
}

// A run of blanks after the name is skipped, but a tab is not a blank: "A.ZIP \tTab stays" keeps
// its tab. "NOTES" has no blank, so its description is empty.
TEST(DescriptionFile, EntryNameUpToTheFirstBlank) {
  const struct {
    std::string record;
    std::string name;
    std::string description;
  } cases[] = {
      {"NEWS.ZIP  Weekly news", "NEWS.ZIP", "Weekly news"},
      {"NOTES", "NOTES", ""},
      {"NOTES ", "NOTES", ""},
      {"A.ZIP \tTab stays", "A.ZIP", "\tTab stays"},
      {"A.ZIP trailing blanks stay  ", "A.ZIP", "trailing blanks stay  "},
      {"\tTAB.ZIP desc", "\tTAB.ZIP", "desc"},
      {"NEWS.ZIP First part\r\n| second part", "NEWS.ZIP", "First part\r\n| second part"},
      // No blank in the first line: the name runs on over the joined line end.
      {"NEWS.ZIP\r\n| second part", "NEWS.ZIP\r\n|", "second part"},
      {"TAB\tSEPARATED desc", "TAB\tSEPARATED", "desc"},
  };
  for (const auto& c : cases) {
    Entry entry = SplitEntry(c.record);
    EXPECT_EQ(c.name, entry.name) << c.record;
    EXPECT_EQ(c.description, entry.description) << c.record;
  }
}

}  // namespace
}  // namespace tolv
