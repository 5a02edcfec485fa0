/*
 * Checks how wide the date column is for a format, and how the text shown for a missing file is
 * padded so that descriptions stay in line with it.
 */
#include "listing/date_column.h"

#include <gtest/gtest.h>

namespace tolv {
namespace {

// Tuesday, 5 April 2005, 12:34:56 UTC; the unit tests run with TZ=UTC.
constexpr std::int64_t kTuesday = 1112704496;

// The text is one blank longer than the width. For "%A %B" the width is 9 + 1 + 9 = 19, so the 13
// characters of "Tuesday April" are followed by 7 blanks.
TEST(DateColumn, FormatsAsWideAsTheirWidestDate) {
  const struct {
    const char* format;
    std::size_t width;
    const char* text;
  } cases[] = {
      {"%Y-%m-%d", 10, "2005-04-05 "},
      {"%d.%m.%Y", 10, "05.04.2005 "},
      {"%e %b %Y %H:%M", 17, " 5 Apr 2005 12:34 "},
      {"%y%m%d", 6, "050405 "},
      // Names vary in length: the column holds "Wednesday September".
      {"%A %B", 19, "Tuesday April       "},
  };
  for (const auto& c : cases) {
    DateColumn column(c.format);
    EXPECT_EQ(c.width, column.width()) << c.format;
    EXPECT_EQ(c.text, column.Text(kTuesday)) << c.format;
  }
}

// The missing text fits a date width of 9 as it stands. Width 17 adds 8 blanks and width 6 takes 3
// away, but only blanks at the end are ever taken.
TEST(DateColumn, MissingTextMovesWithTheDescriptions) {
  const struct {
    const char* missing;
    std::size_t width;
    const char* aligned;
  } cases[] = {
      {"<missing>          ", 9, "<missing>          "},
      {"<missing>          ", 10, "<missing>           "},
      {"<missing>          ", 17, "<missing>                  "},
      {"<missing>          ", 6, "<missing>       "},
      {"<missing> ", 6, "<missing>"},  // no more blanks to take
      {"", 10, " "},
      {"", 6, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.aligned, AlignedMissingText(c.missing, c.width))
        << '"' << c.missing << "\" " << c.width;
}

}  // namespace
}  // namespace tolv
