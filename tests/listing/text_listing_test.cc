/*
 * Compares, byte for byte, what a TextListing writes for entries, missing entries, area index
 * lines and free text. A test fills a Settings, passes it to a TextListing along with a
 * StringChannel, and reads the written text back from the channel's out. A null ColorSet pointer
 * makes the listing plain; otherwise escape sequences stand before the fields. The layout rests on
 * fixed columns: 13 characters for the name with its blank, 9 for the size, 10 for the default
 * date, then the description.
 */
#include "listing/text_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture.h"

namespace tolv {
namespace {

using testing::StringChannel;

const std::string kEsc = "\x1b";

// Marker letters in place of color codes let an expected text show which color precedes which
// field: N name, S size, D date, E description, M missing, T other text. The braces fill ColorSet
// by position, so the order of its fields matters here.
ColorSet TestColors() {
  return ColorSet{kEsc + "[0;N]", kEsc + "[0;S]", kEsc + "[0;D]",
                  kEsc + "[0;E]", kEsc + "[0;M]", kEsc + "[0;T]"};
}

// Sets the calendar fields unchecked, so that a case can pass month 0 or 13. The field modified is
// not set here; a test that uses a date format sets it itself.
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
  // A column that is switched off takes its blanks and its color sequence with it. The description
  // starts after 13 + 9 + 10 = 32 characters with both columns, after 23 without the size, 22
  // without the date and 13 without either.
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
    // The area number is set left in three characters and a blank follows, so 7, 42 and 123 bring
    // their descriptions to the same column.
    listing->IndexLine(7, "Games and demos");
    listing->IndexLine(42, "Answer");
    listing->IndexLine(123, "Many");
    listing->IndexEnd();
    listing->Missing("OLDGAME.ZIP", "Old game");
    // Empty text still gives a line end. Line ends inside a text pass through, and the listing
    // adds one after its last line.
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
  // Index lines carry no sequence of their own and stay in the color that the opening set. The
  // closing writes a reset and a line end here, whereas the plain listing gets nothing from it.
  EXPECT_EQ(kEsc + "[0;T]\r\nTOLV 90.04.24; File area listing utility\r\n\r\n" +
                "Area 7   Games and demos\r\nArea 42  Answer\r\nArea 123 Many\r\n\r\n" + kEsc +
                "[0;M]OLDGAME.ZIP  " + kEsc + "[0;M]*MISSING* " + kEsc + "[0;E]Old game\r\n" +
                kEsc + "[0;T]\r\n" + kEsc + "[0;T]-- Heading --\r\n| joined\r\n" + kEsc + "[0m\r\n",
            ansi.out);
}

// Under LONGNAMES a name longer than the 12-character field stands whole on its own
// line, and the rest of the entry follows at its usual columns.
TEST(TextListing, LongNamesWholeWithTheRestOnTheNextLine) {
  // Holds 58 characters; the two added below bring name60 to exactly 60.
  const std::string sixty = "A very long name that an uploader gave to a file, 60 b.zip";
  ASSERT_EQ(58u, sixty.size());
  const std::string name60 = sixty + "xx";
  const std::string rest = "     786  5-Apr-90 A game\r\n";
  // The 12 characters of the name field and the blank after it, so that the size starts in its
  // usual column on the second line too.
  const std::string indent(13, ' ');
  // 12 characters still share the line with the rest; 13 are the first to get a line of their own.
  // No new color sequence stands before the indent.
  const struct {
    std::string name;
    std::string plain;
    std::string ansi;
  } cases[] = {
      {"abcdefgh.zip", "abcdefgh.zip " + rest,
       kEsc + "[0;N]abcdefgh.zip " + kEsc + "[0;S]     786 " + kEsc + "[0;D] 5-Apr-90 " + kEsc +
           "[0;E]A game\r\n"},
      {"abcdefghi.zip", "abcdefghi.zip\r\n" + indent + rest,
       kEsc + "[0;N]abcdefghi.zip\r\n" + indent + kEsc + "[0;S]     786 " + kEsc +
           "[0;D] 5-Apr-90 " + kEsc + "[0;E]A game\r\n"},
      {name60, name60 + "\r\n" + indent + rest,
       kEsc + "[0;N]" + name60 + "\r\n" + indent + kEsc + "[0;S]     786 " + kEsc +
           "[0;D] 5-Apr-90 " + kEsc + "[0;E]A game\r\n"},
      {"Release notes.txt", "Release notes.txt\r\n" + indent + rest,
       kEsc + "[0;N]Release notes.txt\r\n" + indent + kEsc + "[0;S]     786 " + kEsc +
           "[0;D] 5-Apr-90 " + kEsc + "[0;E]A game\r\n"},
  };
  Settings settings;
  settings.longNames = true;
  const ColorSet colors = TestColors();
  const FileStatus status = Dated(786, 1990, 4, 5);
  for (const auto& c : cases) {
    StringChannel plain;
    StringChannel ansi;
    TextListing(plain, settings, nullptr).Entry(c.name, "A game", {c.name, status});
    TextListing(ansi, settings, &colors).Entry(c.name, "A game", {c.name, status});
    EXPECT_EQ(c.plain, plain.out) << c.name;
    EXPECT_EQ(c.ansi, ansi.out) << c.name;
  }
}

TEST(TextListing, LongNamesOfMissingEntriesAndWithoutColumns) {
  Settings settings;
  settings.longNames = true;
  settings.missingText = "<missing> ";
  const ColorSet colors = TestColors();
  const FileStatus status = Dated(786, 1990, 4, 5);
  StringChannel plain;
  StringChannel ansi;
  TextListing plainListing(plain, settings, nullptr);
  TextListing ansiListing(ansi, settings, &colors);
  for (TextListing* listing : {&plainListing, &ansiListing}) {
    listing->Missing("old game of 1990.zip", "Gone");
    listing->Missing("OLDGAME1.ZIP", "Gone too");
    // Continuation lines stay as they were read.
    listing->Entry("long name 13.", "First\r\n| second", {"long name 13.", status});
  }
  EXPECT_EQ(
      "old game of 1990.zip\r\n             <missing> Gone\r\n"
      "OLDGAME1.ZIP <missing> Gone too\r\n"
      "long name 13.\r\n                  786  5-Apr-90 First\r\n| second\r\n",
      plain.out);
  EXPECT_EQ(kEsc + "[0;M]old game of 1990.zip\r\n             " + kEsc + "[0;M]<missing> " + kEsc +
                "[0;E]Gone\r\n" + kEsc + "[0;M]OLDGAME1.ZIP " + kEsc + "[0;M]<missing> " + kEsc +
                "[0;E]Gone too\r\n" + kEsc + "[0;N]long name 13.\r\n             " + kEsc +
                "[0;S]     786 " + kEsc + "[0;D] 5-Apr-90 " + kEsc + "[0;E]First\r\n| second\r\n",
            ansi.out);

  // With both columns off the description follows the indent directly, still on the second line.
  settings.noSize = true;
  settings.noDate = true;
  StringChannel bare;
  TextListing(bare, settings, nullptr).Entry("long name 13.", "d", {"long name 13.", status});
  EXPECT_EQ("long name 13.\r\n             d\r\n", bare.out);
}

// Tuesday, 5 April 2005, 12:34:56 UTC (the unit tests run with TZ=UTC), 700 MB.
TEST(TextListing, DateFormatAndSizeUnitsInTheirColumns) {
  // 734003200 is 700 * 1024 * 1024, hence 700.0M with size units; without them its nine digits
  // overflow the field of eight.
  FileStatus status = Dated(734003200, 2005, 4, 5);
  // The time of day comes from this value, as the calendar fields hold none: %H:%M gives 12:34.
  status.modified = 1112704496;
  const struct {
    const char* format;
    bool sizeUnits;
    std::string entry;
    std::string missing;
  } cases[] = {
      {"", false, "GAME.ZIP     %734003200  5-Apr- 5 d\r\n",
       "OLD.ZIP      <missing>          d\r\n"},
      {"", true, "GAME.ZIP       700.0M  5-Apr- 5 d\r\n", "OLD.ZIP      <missing>          d\r\n"},
      {"%Y-%m-%d", true, "GAME.ZIP       700.0M 2005-04-05 d\r\n",
       "OLD.ZIP      <missing>           d\r\n"},
      {"%d.%m.%Y %H:%M", false, "GAME.ZIP     %734003200 05.04.2005 12:34 d\r\n",
       "OLD.ZIP      <missing>                 d\r\n"},
      {"%y%m%d", true, "GAME.ZIP       700.0M 050405 d\r\n", "OLD.ZIP      <missing>       d\r\n"},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.dateFormat = c.format;
    settings.sizeUnits = c.sizeUnits;
    // 9 characters and 10 blanks fill the 19 columns of size and default date. With a format the
    // blanks follow the width of its dates: %Y-%m-%d takes 10 characters and a blank, one more
    // than the default, so an 11th blank is added; %y%m%d takes 7, so three blanks go.
    settings.missingText = "<missing>          ";
    StringChannel plain;
    TextListing listing(plain, settings, nullptr);
    listing.Entry("GAME.ZIP", "d", {"GAME.ZIP", status});
    listing.Missing("OLD.ZIP", "d");
    EXPECT_EQ(c.entry + c.missing, plain.out) << c.format << " " << c.sizeUnits;
  }

  // Under NODATE there is no date column to align with.
  Settings settings;
  settings.dateFormat = "%Y-%m-%d";
  settings.noDate = true;
  settings.missingText = "<missing>";
  StringChannel plain;
  TextListing(plain, settings, nullptr).Missing("OLD.ZIP", "d");
  EXPECT_EQ("OLD.ZIP      <missing>d\r\n", plain.out);
}

}  // namespace
}  // namespace tolv
