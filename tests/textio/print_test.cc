/*
 * Compares exact bytes: every table row is printed into a StringChannel, held in memory, or passed
 * to a formatting function, and the result is matched against a literal. For templates, the layout
 * string is first split into a FormatTemplate's elements. A TemplatePrint then binds those
 * elements to a channel and matches the items of one print call to the fields in turn, starting
 * over when the fields run out. The channel also keeps the column that TabTo measures from, so the
 * order of prints on one channel matters. Failures are checked by number through FailureOf.
 */
#include "textio/print.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/capture.h"
#include "textio/format_template.h"

namespace tolv {
namespace {

using testing::StringChannel;

using testing::FailureOf;

// Nine bytes, of which the column count takes eight: the escape byte itself adds nothing, but the
// printable "[0;1;33m" does.
const std::string kEsc = "\x1b[0;1;33m";

// A free number has a trailing space, and its first position holds either the minus or a space, so
// 7 gives " 7 " and -5 gives "-5 ". The rows at the edges of 16 and 32 bits show that the layout
// doesn't change with size.
TEST(Print, FreeFormNumbers) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {{0, " 0 "},
               {7, " 7 "},
               {123, " 123 "},
               {-5, "-5 "},
               {-32768, "-32768 "},
               {32767, " 32767 "},
               {2147483647, " 2147483647 "},
               {-2147483647 - 1, "-2147483648 "}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, FreeFormNumber(c.value)) << c.value;
    StringChannel channel;
    // Goes through the channel as well, so PrintInteger has to write the very text FreeFormNumber
    // returns, followed by CR LF.
    PrintInteger(channel, c.value, Ending::kEndLine);
    EXPECT_EQ(std::string(c.text) + "\r\n", channel.out) << c.value;
  }
}

// Nothing is put between free items: the spaces around 42 come from the number itself. An empty
// text with kEndLine writes just CR LF, which is how the blank line arises.
TEST(Print, FreeItemsAreJoinedAsTheyStand) {
  StringChannel channel;
  PrintText(channel, "Files:");
  PrintInteger(channel, 42);
  PrintText(channel, "", Ending::kEndLine);
  PrintText(channel, "", Ending::kEndLine);
  // CR LF, escape and tab inside a text go out untouched, and the line stays open for the "c" that
  // follows.
  PrintText(channel, "a\r\nb\x1b\t");
  PrintText(channel, "c", Ending::kEndLine);
  EXPECT_EQ("Files: 42 \r\n\r\na\r\nb\x1b\tc\r\n", channel.out);
  EXPECT_EQ(0, channel.column());
}

// Bytes below 0x20 add no column, while 0x7f and the bytes above it count one each. CR sets the
// count to 0 and LF leaves it alone: "abc\rde" ends at 2, but "ab\n" stays at 2.
TEST(Print, ColumnCountsPrintableBytesAndCarriageReturnsResetIt) {
  const struct {
    std::string text;
    int column;
  } cases[] = {{"abc", 3},      {"abc\rde", 2}, {"a\x1b", 1}, {kEsc + "ab", 10},     {"ab\n", 2},
               {"\xe9\xff", 2}, {"a\x7f", 2},   {"\t\a", 0},  {"line1\r\nline2", 5}, {"", 0}};
  for (const auto& c : cases) {
    StringChannel channel;
    PrintText(channel, c.text);
    EXPECT_EQ(c.column, channel.column()) << c.text;
    // The CR of the line end is what brings the column back to 0, whatever was printed before.
    PrintText(channel, "", Ending::kEndLine);
    EXPECT_EQ(0, channel.column()) << c.text;
  }
}

// The positions cover the digits before the point and the minus sign; the point and decimals come
// on top. Short values are padded on the left. A value that doesn't fit is written in full after a
// "%", never cut: -12 needs three positions, so in two it becomes "%-12".
TEST(Print, NumberFields) {
  const struct {
    std::int64_t value;
    int positions;
    int decimals;
    bool point;
    const char* text;
  } integers[] = {
      {5, 2, 0, false, " 5"},
      {0, 2, 0, false, " 0"},
      {31, 2, 0, false, "31"},
      {123, 2, 0, false, "%123"},
      {-5, 2, 0, false, "-5"},
      {-12, 2, 0, false, "%-12"},
      {0, 1, 0, false, "0"},
      {0, 8, 0, false, "       0"},
      {12345678, 8, 0, false, "12345678"},
      {123456789, 8, 0, false, "%123456789"},
      {7, 3, 2, true, "  7.00"},
      {-7, 2, 1, true, "-7.0"},
      {0, 3, 1, true, "  0.0"},
      {1000, 3, 1, true, "%1000.0"},
  };
  for (const auto& c : integers)
    EXPECT_EQ(c.text, FormatNumberField(c.value, c.positions, c.decimals, c.point)) << c.value;

  // Rounding comes before the check for room: 999.96 becomes 1000.0, needs four positions and gets
  // "%" in three, while 99.96 becomes 100.0 and fits. Halves go away from zero, so 2.5 gives 3 and
  // -0.5 gives -1. The zero before the point is dropped when there is no position for it, as in
  // ".25" and "-.25".
  const struct {
    double value;
    int positions;
    int decimals;
    bool point;
    const char* text;
  } singles[] = {
      {12.34f, 3, 1, true, " 12.3"},     {0.04f, 3, 1, true, "  0.0"},
      {-12.34f, 3, 1, true, "-12.3"},    {999.96f, 3, 1, true, "%1000.0"},
      {-123.44f, 3, 1, true, "%-123.4"}, {0.45f, 1, 1, true, "0.4"},
      {0.45f, 3, 1, true, "  0.4"},      {0.25f, 2, 2, true, " 0.25"},
      {0.25f, 0, 2, true, ".25"},        {-0.25f, 2, 2, true, "-0.25"},
      {-0.25f, 1, 2, true, "-.25"},      {0.5f, 2, 0, false, " 1"},
      {-0.5f, 2, 0, false, "-1"},        {2.5f, 1, 0, false, "3"},
      {99.96f, 3, 1, true, "100.0"},     {99.95f, 3, 1, true, " 99.9"},
      {0.96f, 1, 1, true, "1.0"},        {1.5f, 3, 3, true, "  1.500"},
  };
  for (const auto& c : singles)
    EXPECT_EQ(c.text, FormatNumberField(c.value, c.positions, c.decimals, c.point)) << c.value;
}

// The fields and literal texts of a template, written compactly: T<width> a text field,
// W a whole-text field, N<p>[.<d>] a number field, '...' a literal text.
std::string Describe(const FormatTemplate& layout) {
  std::string text;
  for (const TemplateElement& e : layout.elements()) {
    // The bar keeps neighbouring elements apart, so two whole-text fields read "W|W" and a literal
    // split in two would show.
    if (!text.empty()) text += "|";
    switch (e.kind) {
      case TemplateElement::Kind::kLiteral:
        text += "'" + e.literal + "'";
        break;
      case TemplateElement::Kind::kTextField:
        text += "T" + std::to_string(e.width);
        break;
      case TemplateElement::Kind::kWholeText:
        text += "W";
        break;
      case TemplateElement::Kind::kNumber:
        text += "N" + std::to_string(e.integerPositions);
        // Depends on the point and not on the number of decimals, so a field that has a point
        // shows it even with zero decimals.
        if (e.point) text += "." + std::to_string(e.decimals);
        break;
    }
  }
  return text;
}

// A text field's width counts both backslashes and the spaces between them: two backslashes alone
// make 2, and ten spaces between them make 12. An underscore turns the next character into literal
// text, so "__&_&" is a literal "_", a whole-text field and a literal "&".
TEST(FormatTemplate, ReadsFieldsAndLiteralText) {
  const struct {
    const char* layout;
    const char* elements;
  } cases[] = {
      {"\\          \\ ", "T12|' '"},
      {"&\\          \\ ", "W|T12|' '"},
      {"######## ", "N8|' '"},
      {"&######## ", "W|N8|' '"},
      {"##_-\\ \\_-## ", "N2|'-'|T3|'-'|N2|' '"},
      {"&##_-\\ \\_-## ", "W|N2|'-'|T3|'-'|N2|' '"},
      {"\\          \\ &&", "T12|' '|W|W"},
      {"&\\          \\ &&", "W|T12|' '|W|W"},
      {"Elapsed time: ###.# sec", "'Elapsed time: '|N3.1|' sec'"},
      {"\\\\", "T2"},
      {"[\\ \\]", "'['|T3|']'"},
      {"#.##", "N1.2"},
      {".##x", "N0.2|'x'"},
      {"__&_&", "'_'|W|'&'"},
  };
  for (const auto& c : cases) {
    FormatTemplate layout(c.layout);
    EXPECT_EQ(c.elements, Describe(layout)) << c.layout;
    EXPECT_TRUE(layout.hasFields()) << c.layout;
  }
  // With "#", "&" and the backslash all escaped no field remains, and the characters join into a
  // single literal.
  EXPECT_FALSE(FormatTemplate("_#_&_\\x").hasFields());
  EXPECT_EQ("'#&\\x'", Describe(FormatTemplate("_#_&_\\x")));
}

// Text fields pad on the right and cut at their width, while "&" passes a text whole, line breaks
// included. After an item, the literal text up to the next field is written, and only then the
// line end if one was asked for. That is why "(&)(&)" with one item gives "(x)(" and CR LF.
TEST(FormatTemplate, LaysOutTheItemsOfAPrintCall) {
  using P = TemplatePrint&;
  const struct {
    const char* what;
    const char* layout;
    std::function<void(P)> items;
    std::string out;
  } cases[] = {
      {"13 characters in 12", "\\          \\ ",
       [](P c) { c.Text("ABCDEFGHIJKLM", Ending::kEndLine); }, "ABCDEFGHIJKL \r\n"},
      {"empty text in 12", "\\          \\ ", [](P c) { c.Text("", Ending::kEndLine); },
       std::string(13, ' ') + "\r\n"},
      {"short text, the call closed", "\\          \\ ", [](P c) { c.Text("FILE.ZIP"); },
       "FILE.ZIP     "},
      {"colour and name", "&\\          \\ ",
       [](P c) {
         c.Text(kEsc);
         c.Text("FILE.ZIP", Ending::kEndLine);
       },
       kEsc + "FILE.ZIP     \r\n"},
      {"9 digits in 8", "######## ", [](P c) { c.Integer(123456789, Ending::kEndLine); },
       "%123456789 \r\n"},
      {"8 digits fill 8", "######## ", [](P c) { c.Integer(12345678, Ending::kEndLine); },
       "12345678 \r\n"},
      {"0 in 8, the call closed", "######## ", [](P c) { c.Integer(0); }, "       0 "},
      {"colour and size", "&######## ",
       [](P c) {
         c.Text(kEsc);
         c.Integer(1234, Ending::kEndLine);
       },
       kEsc + "    1234 \r\n"},
      {"a date", "##_-\\ \\_-## ",
       [](P c) {
         // The 5 fills "##" as " 5" and brings the "-" after it, "Jan" fills the three-wide field
         // exactly, and 31 is followed by the closing space before the line end.
         c.Integer(5);
         c.Text("Jan");
         c.Integer(31, Ending::kEndLine);
       },
       " 5-Jan-31 \r\n"},
      {"zeros and an empty month", "##_-\\ \\_-## ",
       [](P c) {
         c.Integer(0);
         c.Text("");
         c.Integer(0, Ending::kEndLine);
       },
       " 0-   - 0 \r\n"},
      {"a long month is cut", "&##_-\\ \\_-## ",
       [](P c) {
         c.Text(kEsc);
         c.Integer(24);
         c.Text("December");
         c.Integer(6);
       },
       kEsc + "24-Dec- 6 "},
      {"name, colour, description", "\\          \\ &&",
       [](P c) {
         c.Text("NAME.EXT");
         c.Text(kEsc);
         c.Text("desc\r\n line", Ending::kEndLine);
       },
       "NAME.EXT     " + kEsc + "desc\r\n line\r\n"},
      {"colour, name, colour, description", "&\\          \\ &&",
       [](P c) {
         c.Text("\x1b[0;1;31m");
         c.Text("VERYLONGNAME.TXT");
         c.Text(kEsc);
         c.Text("", Ending::kEndLine);
       },
       "\x1b[0;1;31mVERYLONGNAME " + kEsc + "\r\n"},
      {"elapsed 12.34", "Elapsed time: ###.# sec", [](P c) { c.Single(12.34f, Ending::kEndLine); },
       "Elapsed time:  12.3 sec\r\n"},
      {"elapsed 0.04", "Elapsed time: ###.# sec", [](P c) { c.Single(0.04f, Ending::kEndLine); },
       "Elapsed time:   0.0 sec\r\n"},
      {"elapsed -12.34", "Elapsed time: ###.# sec",
       [](P c) { c.Single(-12.34f, Ending::kEndLine); }, "Elapsed time: -12.3 sec\r\n"},
      {"elapsed 999.96", "Elapsed time: ###.# sec",
       [](P c) { c.Single(999.96f, Ending::kEndLine); }, "Elapsed time: %1000.0 sec\r\n"},
      {"elapsed -123.44", "Elapsed time: ###.# sec",
       [](P c) { c.Single(-123.44f, Ending::kEndLine); }, "Elapsed time: %-123.4 sec\r\n"},
      {"an integer with decimals", "Elapsed time: ###.# sec",
       [](P c) { c.Integer(5, Ending::kEndLine); }, "Elapsed time:   5.0 sec\r\n"},
      {"0.45 with one decimal", "#.#", [](P c) { c.Single(0.45f, Ending::kEndLine); }, "0.4\r\n"},
      {"more items than fields start the template again", "[\\ \\]",
       [](P c) {
         // "ab" is padded to three inside the brackets. The second item finds no field left, so
         // the template begins again at "[" and "cdef" is cut to "cde".
         c.Text("ab");
         c.Text("cdef", Ending::kEndLine);
       },
       "[ab ][cde]\r\n"},
      {"numbers restart it too", "A##B",
       [](P c) {
         c.Integer(1);
         c.Integer(2);
       },
       "A 1BA 2B"},
      {"literal text beyond the next field is never written", "(&)(&)",
       [](P c) { c.Text("x", Ending::kEndLine); }, "(x)(\r\n"},
      {"an item after the line end starts the template again", "(##)",
       [](P c) {
         c.Integer(5, Ending::kEndLine);
         c.Integer(6);
       },
       "( 5)\r\n( 6)"},
  };
  for (const auto& c : cases) {
    StringChannel channel;
    FormatTemplate layout(c.layout);
    {
      // The inner scope ends the print call before the output is compared, so anything written as
      // late as its destruction is included.
      TemplatePrint call(channel, layout);
      c.items(call);
    }
    EXPECT_EQ(c.out, channel.out) << c.what;
  }
}

TEST(FormatTemplate, LineStaysOpenAcrossPrintCalls) {
  StringChannel channel;
  PrintText(channel, "abc");
  FormatTemplate layout("##");
  // The temporary is destroyed at the end of this statement, which closes the template's print
  // call but not the line.
  TemplatePrint(channel, layout).Integer(5);
  // The template belongs to its print call alone: the next items are free again.
  PrintInteger(channel, 7);
  PrintText(channel, "!");
  EXPECT_EQ("abc 5 7 !", channel.out);
  // The column runs on through free and template output alike: "abc", " 5", " 7 " and "!" add up
  // to 3 + 2 + 3 + 1 = 9.
  EXPECT_EQ(9, channel.column());
}

// A template without a field, or with a number field over 24 characters, fails with 5. The limit
// counts the point and decimals too: 20 + 1 + 3 passes and 21 + 1 + 3 doesn't. An item of the
// wrong kind for its field fails with 13.
TEST(FormatTemplate, Refusals) {
  const struct {
    const char* layout;
    int failure;
  } templates[] = {
      {"abc", 5},
      {"_#_&", 5},
      {"", 5},
      {"########################", 0},   // 24
      {"#########################", 5},  // 25
      {"####################.###", 0},   // 24 with point and decimals
      {"#####################.###", 5},  // 25
      {"&#########################", 5},
  };
  for (const auto& c : templates) {
    StringChannel channel;
    FormatTemplate layout(c.layout);
    // The layout is parsed outside FailureOf, so the refusal has to come from starting the print
    // call, before any item is given.
    EXPECT_EQ(c.failure, FailureOf([&] { TemplatePrint call(channel, layout); })) << c.layout;
  }

  const struct {
    const char* layout;
    std::function<void(TemplatePrint&)> item;
  } mismatches[] = {
      {"##", [](TemplatePrint& c) { c.Text("x"); }},
      {"\\ \\", [](TemplatePrint& c) { c.Integer(5); }},
      {"&", [](TemplatePrint& c) { c.Integer(5); }},
      {"&", [](TemplatePrint& c) { c.Single(1.5f); }},
      {"&##",
       [](TemplatePrint& c) {
         // This first text suits "&"; the failure comes from the second one, which meets the
         // number field.
         c.Text("a");
         c.Text("b");
       }},
  };
  for (const auto& c : mismatches) {
    StringChannel channel;
    FormatTemplate layout(c.layout);
    TemplatePrint call(channel, layout);
    EXPECT_EQ(13, FailureOf([&] { c.item(call); })) << c.layout;
  }
}

// Target columns count from 1, while channel.column() counts what is already printed. After 7
// characters the next column is 8, so reaching 10 takes two spaces. A target already passed starts
// a new line first. Targets below 1 act as 1, and those above 255 wrap: 300 becomes 45, hence 44
// spaces.
TEST(Print, TabToColumn) {
  const struct {
    std::size_t before;
    int column;
    std::string out;
  } cases[] = {
      {7, 10, "aaaaaaa  X"},
      {8, 10, "aaaaaaaa X"},
      {9, 10, "aaaaaaaaaX"},
      {10, 10, "aaaaaaaaaa\r\n         X"},
      {12, 10, "aaaaaaaaaaaa\r\n         X"},
      {0, 1, "X"},
      {0, 0, "X"},
      {3, -4, "aaa\r\nX"},
      {0, 300, std::string(44, ' ') + "X"},  // a file counts as 255 columns wide
      {0, 256, "X"},
  };
  for (const auto& c : cases) {
    StringChannel channel;
    PrintText(channel, std::string(c.before, 'a'));
    TabTo(channel, c.column);
    PrintText(channel, "X");
    EXPECT_EQ(c.out, channel.out) << c.before << " then TabTo " << c.column;
  }
}

// A last clock field of 50 or more rounds the time up by one second, and 49 or less is dropped.
// The carry runs through minutes and hours but stops there: 23:59:59 with 50 reads "24:00:00", and
// the date stays on the same day.
TEST(Print, DateAndTimeTexts) {
  const struct {
    ClockReading clock;
    const char* date;
    const char* time;
  } cases[] = {
      {{2026, 12, 23, 10, 30, 0, 0}, "12-23-2026", "10:30:00"},
      {{1990, 4, 5, 1, 2, 3, 50}, "04-05-1990", "01:02:04"},
      {{2000, 1, 1, 0, 0, 0, 49}, "01-01-2000", "00:00:00"},
      {{2026, 12, 31, 23, 59, 59, 50}, "12-31-2026", "24:00:00"},
      {{2026, 12, 31, 23, 59, 59, 49}, "12-31-2026", "23:59:59"},
      {{2026, 6, 9, 10, 5, 59, 49}, "06-09-2026", "10:05:59"},
      {{2026, 6, 9, 10, 5, 59, 50}, "06-09-2026", "10:06:00"},
      {{2026, 6, 9, 9, 59, 59, 99}, "06-09-2026", "10:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.date, DateText(c.clock)) << c.date;
    EXPECT_EQ(c.time, TimeText(c.clock)) << c.time;
  }
}

}  // namespace
}  // namespace tolv
