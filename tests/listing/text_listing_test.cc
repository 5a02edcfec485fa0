#include "listing/text_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture.h"

namespace tolv {
namespace {

using testing::StringChannel;

const std::string kEsc = "\x1b";

ColorSet TestColors() {
  return ColorSet{kEsc + "[0;N]", kEsc + "[0;S]", kEsc + "[0;D]",
                  kEsc + "[0;E]", kEsc + "[0;M]", kEsc + "[0;T]"};
}

FileStatus Dated(std::int64_t size, int year, int month, int day) {
  FileStatus status;
  status.size = size;
  status.year = year;
  status.month = month;
  status.day = day;
  return status;
}

// The worked example of the listing layout: GAME.ZIP, 786 bytes, 5 April 1990.
TEST(TextListing, EntryLineWithAndWithoutSizeAndDate) {
  const struct {
    bool noSize;
    bool noDate;
    std::string plain;
    std::string ansi;
  } cases[] = {
      {false, false, "GAME.ZIP          786  5-Apr-90 A fine game\r\n",
       kEsc + "[0;N]GAME.ZIP     " + kEsc + "[0;S]     786 " + kEsc + "[0;D] 5-Apr-90 " + kEsc +
           "[0;E]A fine game\r\n"},
      {true, false, "GAME.ZIP      5-Apr-90 A fine game\r\n",
       kEsc + "[0;N]GAME.ZIP     " + kEsc + "[0;D] 5-Apr-90 " + kEsc + "[0;E]A fine game\r\n"},
      {false, true, "GAME.ZIP          786 A fine game\r\n",
       kEsc + "[0;N]GAME.ZIP     " + kEsc + "[0;S]     786 " + kEsc + "[0;E]A fine game\r\n"},
      {true, true, "GAME.ZIP     A fine game\r\n",
       kEsc + "[0;N]GAME.ZIP     " + kEsc + "[0;E]A fine game\r\n"},
  };
  const ColorSet colors = TestColors();
  const FileStatus status = Dated(786, 1990, 4, 5);
  for (const auto& c : cases) {
    Settings settings;
    settings.noSize = c.noSize;
    settings.noDate = c.noDate;
    StringChannel plain;
    StringChannel ansi;
    TextListing(plain, settings, nullptr).Entry("GAME.ZIP", "A fine game", {"GAME.ZIP", status});
    TextListing(ansi, settings, &colors).Entry("GAME.ZIP", "A fine game", {"GAME.ZIP", status});
    EXPECT_EQ(c.plain, plain.out) << c.noSize << c.noDate;
    EXPECT_EQ(c.ansi, ansi.out) << c.noSize << c.noDate;
  }
}

TEST(TextListing, EntryFieldsAtTheirEdges) {
  const struct {
    const char* what;
    std::string name;
    FileStatus status;
    std::string line;
  } cases[] = {
      {"12 characters fill the field", "ABCDEFGH.ZIP", Dated(1, 1990, 1, 1),
       "ABCDEFGH.ZIP        1  1-Jan-90 d\r\n"},
      {"13 characters are cut", "ABCDEFGHI.ZIP", Dated(1, 1990, 1, 1),
       "ABCDEFGHI.ZI        1  1-Jan-90 d\r\n"},
      {"an empty file", "E", Dated(0, 1990, 1, 1), "E                   0  1-Jan-90 d\r\n"},
      {"8 digits fill the size", "E", Dated(12345678, 1990, 1, 1),
       "E            12345678  1-Jan-90 d\r\n"},
      {"9 digits overflow it", "E", Dated(123456789, 1990, 1, 1),
       "E            %123456789  1-Jan-90 d\r\n"},
      {"a year ending in 05", "E", Dated(1, 2005, 1, 1), "E                   1  1-Jan- 5 d\r\n"},
      {"month 0", "E", Dated(1, 1980, 0, 0), "E                   1  0-\?\?\?-80 d\r\n"},
      {"month 13", "E", Dated(1, 2026, 13, 31), "E                   1 31-   -26 d\r\n"},
  };
  Settings settings;
  for (const auto& c : cases) {
    StringChannel plain;
    TextListing(plain, settings, nullptr).Entry(c.name, "d", {c.name, c.status});
    EXPECT_EQ(c.line, plain.out) << c.what;
  }
}

TEST(TextListing, MissingTextAndFrameLines) {
  Settings settings;
  settings.missingText = "*MISSING* ";
  const ColorSet colors = TestColors();
  StringChannel plain;
  StringChannel ansi;
  TextListing plainListing(plain, settings, nullptr);
  TextListing ansiListing(ansi, settings, &colors);
  for (TextListing* listing : {&plainListing, &ansiListing}) {
    listing->Opening();
    listing->IndexLine(7, "Games and demos");
    listing->IndexLine(42, "Answer");
    listing->IndexLine(123, "Many");
    listing->IndexEnd();
    listing->Missing("OLDGAME.ZIP", "Old game");
    listing->Text("");
    listing->Text("-- Heading --\r\n| joined");
    listing->Closing();
  }
  EXPECT_EQ(
      "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n"
      "Area 7   Games and demos\r\nArea 42  Answer\r\nArea 123 Many\r\n\r\n"
      "OLDGAME.ZIP  *MISSING* Old game\r\n"
      "\r\n-- Heading --\r\n| joined\r\n",
      plain.out);
  EXPECT_EQ(kEsc + "[0;T]\r\nTOLV 90.04.24; File area listing utility\r\n\r\n" +
                "Area 7   Games and demos\r\nArea 42  Answer\r\nArea 123 Many\r\n\r\n" + kEsc +
                "[0;M]OLDGAME.ZIP  " + kEsc + "[0;M]*MISSING* " + kEsc + "[0;E]Old game\r\n" +
                kEsc + "[0;T]\r\n" + kEsc + "[0;T]-- Heading --\r\n| joined\r\n" + kEsc + "[0m\r\n",
            ansi.out);
}

}  // namespace
}  // namespace tolv
