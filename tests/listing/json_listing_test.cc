/*
 * Sends records to the JSON listing and mostly reads the result back with ReadJson, so that values
 * are compared and not spacing. Only the run without areas is compared byte for byte, which fixes
 * the layout. The reader has its own test because a lenient one would let malformed output pass. A
 * listing must be closed before it is read, as the document is complete only then.
 */
#include "listing/json_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture.h"
#include "support/json_reader.h"

namespace tolv {
namespace {

using testing::JsonValue;
using testing::ReadJson;
using testing::StringChannel;

// The fields and the moment agree as UTC, so the expected offset is +00:00.
ClockReading Clock() {
  ClockReading clock;
  clock.year = 2026;
  clock.month = 12;
  clock.day = 23;
  clock.hour = 10;
  clock.minute = 30;
  clock.secondsSince1970 = 1798021800;
  return clock;
}

std::vector<std::string> Lines(const JsonValue& array) {
  std::vector<std::string> lines;
  for (const JsonValue& line : array.array) lines.push_back(line.string);
  return lines;
}

// The lines of a description: each continuation line without the EXTDESC text and the
// one blank after it, whatever else it holds.
TEST(JsonListing, DescriptionLines) {
  // "+  indented" loses the marker and one blank and keeps the other; "+third" has no blank to
  // lose, and a lone "+" is an empty line. With a marker of one blank, "  second" loses both its
  // blanks: the marker and the one after it.
  const struct {
    std::string marker;
    std::string description;
    std::vector<std::string> lines;
  } cases[] = {
      {"+", "first", {"first"}},
      {"+", "", {""}},
      {"+",
       "first\r\n+ second\r\n+third\r\n+  indented\r\n+",
       {"first", "second", "third", " indented", ""}},
      {"   |", "first\r\n   | second\r\n   |", {"first", "second", ""}},
      {" ", "first\r\n  second", {"first", "second"}},
      {"+", "\r\n+ only a continuation", {"", "only a continuation"}},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.extDescMarker = c.marker;
    const Area area{"A", "A\\", ""};
    FileStatus status;
    StringChannel out;
    JsonListing listing(out, settings, CodePage(), Clock());
    listing.Opening();
    listing.AreaStart(1, area);
    listing.Entry("F", c.description, {"F", status});
    // The same description goes through Entry and Missing, which have to split it alike.
    listing.Missing("M", c.description);
    listing.AreaEnd();
    listing.Closing();
    const JsonValue document = ReadJson(out.out);
    const auto& entries = document["areas"].array.at(0)["entries"].array;
    // ASSERT, because the two entries are indexed right below.
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(c.lines, Lines(entries[0]["description"])) << c.description;
    EXPECT_EQ(c.lines, Lines(entries[1]["description"])) << c.description;
  }
}

// Every byte is text of the code page, escaped where JSON wants it; a text record's
// lines are joined by LF, as in the UTF-8 listing.
TEST(JsonListing, TextsConvertedFromTheCodePage) {
  Settings settings;
  const Area area{"\x8F\xE0\xA8\xA2\xA5\xE2", "\x94\xA0\xA9\xAB\xEB\\", ""};
  std::string controls;
  // In this run LF comes before CR, so the two never form a line end and both must come back
  // unchanged.
  for (int byte = 1; byte < 0x20; ++byte) controls += static_cast<char>(byte);
  StringChannel out;
  JsonListing listing(out, settings, *CodePage::Find(866), Clock());
  listing.Opening();
  // The number 7 for the only area shows that the argument is written and not a count of areas.
  listing.AreaStart(7, area);
  listing.Text(" \xC9\xCD\xBB \"quoted\" back\\slash\r\n+ and " + controls);
  listing.Missing("\xF1\xFC.ZIP", "");
  listing.AreaEnd();
  listing.Closing();
  const JsonValue document = ReadJson(out.out);
  const JsonValue& shown = document["areas"].array.at(0);
  EXPECT_EQ(7, shown["number"].Integer());
  // Byte 0x8F of page 866 is U+041F, the D0 9F at the start.
  EXPECT_EQ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", shown["description"].string);
  EXPECT_EQ("\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B\\", shown["path"].string);
  const auto& entries = shown["entries"].array;
  ASSERT_EQ(2u, entries.size());
  // The CR LF between the lines becomes LF, but the "+ " stays: unlike in a description, the
  // marker is not removed from a text record.
  std::string expected = " \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \"quoted\" back\\slash\n+ and ";
  expected += controls;
  EXPECT_EQ(expected, entries[0]["text"].string);
  EXPECT_EQ("\xD1\x91\xE2\x84\x96.ZIP", entries[1]["name"].string);
  // No control byte is written raw, and the document is plain UTF-8 with LF line ends.
  for (char c : out.out) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
}

// An empty run still has all its members, with an empty list and zero totals.
TEST(JsonListing, ARunWithoutAreas) {
  Settings settings;
  StringChannel out;
  JsonListing listing(out, settings, CodePage(), Clock());
  listing.Opening();
  listing.Closing();
  EXPECT_EQ(
      "{\n  \"generated\": \"2026-12-23T10:30:00+00:00\",\n  \"areas\": [],\n  \"files\": 0,\n"
      "  \"bytes\": 0\n}\n",
      out.out);
}

// Besides broken syntax, the reader refuses bad UTF-8: a cut-off sequence (C3), an overlong "/"
// (C0 AF) and an encoded surrogate (ED A0 80). A repeated key is refused too, so a listing that
// wrote a member twice would not go unnoticed.
TEST(JsonReader, RefusesWhatJsonRefuses) {
  for (const char* text : {"",
                           "{",
                           "[1,]",
                           "{\"a\":1,}",
                           "{'a':1}",
                           "[01]",
                           "[1.]",
                           "[.5]",
                           "[1e]",
                           "[+1]",
                           "[\"\x01\"]",
                           "[\"\\x41\"]",
                           "[\"\\ud800\"]",
                           "[\"\\udc00\"]",
                           "[\"\xC3\"]",
                           "[\"\xC0\xAF\"]",
                           "[\"\xED\xA0\x80\"]",
                           "{\"a\":1,\"a\":2}",
                           "[1] [2]",
                           "[tru]",
                           "[NaN]"})
    EXPECT_THROW(ReadJson(text), std::runtime_error) << text;
  // A surrogate pair is joined: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600, which is F0
  // 9F 98 80.
  EXPECT_EQ("\xF0\x9F\x98\x80/\n", ReadJson("[\"\\ud83d\\ude00\\/\\n\"]").array.at(0).string);
}

}  // namespace
}  // namespace tolv
