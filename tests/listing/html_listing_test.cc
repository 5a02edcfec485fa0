/*
 * Checks the HTML page mainly by comparing its text with what the UTF-8 listing writes for the
 * same calls. Pair holds both listings with their outputs in memory and passes each batch of calls
 * to one after the other. Other tests search the page for literal pieces: its head, its title, the
 * area links and the balance of its elements. The calls keep the order of a run, from Opening
 * through index and areas to Closing.
 */
#include "listing/html_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "listing/utf8_listing.h"
#include "support/capture.h"
#include "support/html_text.h"

namespace tolv {
namespace {

using testing::StringChannel;

// The search goes on one character after the last match began, so overlapping matches count too.
std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

Settings ColoredSettings() {
  Settings settings;
  settings.colors = ColorSet{"\x1b[0;1;33m", "\x1b[0;0;36m", "\x1b[0;0;32m",
                             "\x1b[0;0;37m", "\x1b[0;1;31m", "\x1b[0;0;35m"};
  settings.missingText = "(missing) ";
  settings.extDescMarker = "+";
  return settings;
}

// Sends the same lines to an HTML and a UTF-8 listing.
struct Pair {
  explicit Pair(const Settings& settings, CodePage codePage = CodePage())
      : html(htmlFile, settings, codePage), utf8(utf8File, settings, codePage) {}
  template <typename Send>
  void Both(Send send) {
    // The casts send both listings through the common base class, whatever parameter type the
    // callable declares.
    send(static_cast<Listing&>(html));
    send(static_cast<Listing&>(utf8));
  }
  // The outputs must stay declared above the listings: members are constructed in this order, and
  // the listings receive them in their constructors.
  StringChannel htmlFile;
  StringChannel utf8File;
  HtmlListing html;
  Utf8Listing utf8;
};

// Every byte a FILES.BBS record can hold comes out as the text of the page, and the
// page itself holds no control byte but the line feed and the tab.
TEST(HtmlListing, EveryByteOfARecordIsText) {
  std::string record;
  // CR and LF are left out because they would break the record into lines; the other 253 nonzero
  // bytes remain.
  for (int byte = 1; byte < 256; ++byte)
    if (byte != '\r' && byte != '\n') record += static_cast<char>(byte);
  const Settings settings = ColoredSettings();
  // Page 1252 matters here because its five undefined bytes turn into control characters from
  // U+0081 to U+009D.
  for (int number : {437, 866, 1252}) {
    SCOPED_TRACE(number);
    Pair pair(settings, *CodePage::Find(number));
    FileStatus status;
    status.size = 1;
    pair.Both([&](Listing& listing) {
      listing.Opening();
      listing.Text(record);
      listing.Entry(record.substr(0, 40), record, {"X", status});
      // The "+" is the EXTDESC text from ColoredSettings, so the second half is a continuation
      // line of the description.
      listing.Missing(record.substr(40), record + "\r\n+ " + record);
      listing.Closing();
    });
    EXPECT_EQ(pair.utf8File.out, testing::PreText(pair.htmlFile.out));
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control bytes.
    for (char c : pair.htmlFile.out)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t')
          << "control byte " << static_cast<int>(c);
    // DEL is 0x7F, above the limit of 0x20 in the loop, so it needs its own check.
    EXPECT_EQ(std::string::npos, pair.htmlFile.out.find("\x7f"));
  }
}

// The strings searched for are ways a page could load or refer to something else. The policy
// "default-src 'none'" also tells the browser to load nothing by default.
TEST(HtmlListing, OnePageWithOneStyleAndNothingFromOutside) {
  const Settings settings = ColoredSettings();
  Pair pair(settings);
  pair.Both([](Listing& listing) {
    listing.Opening();
    listing.Closing();
  });
  const std::string& page = pair.htmlFile.out;
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_EQ(1u, Count(page, "<style>"));
  EXPECT_EQ(1u, Count(page, "<pre>"));
  for (const char* outside :
       {"<script", "<link", "<img", "src=", "url(", "@import", "http:", "https:"})
    EXPECT_EQ(0u, Count(page, outside)) << outside;
  EXPECT_NE(std::string::npos, page.find("default-src 'none'"));
  EXPECT_TRUE(page.ends_with("</pre>\n</body>\n</html>\n"));
}

// Lines holding only frame characters or blanks are passed over, and both are trimmed from the
// ends of the line that is used. The title is also converted from the code page and escaped: byte
// 0x82 becomes C3 A9 and "<" becomes "&lt;". With no usable line it falls back to the program's
// own title.
TEST(HtmlListing, TitleFromTheFirstHeaderLineWithText) {
  const struct {
    std::vector<std::string> header;
    const char* title;
  } cases[] = {
      {{}, "<title>TOLV 90.04.24; File area listing utility</title>"},
      {{"\xC9\xCD\xCD\xBB", "", "\xBA  THE BOARD  \xBA", "second"}, "<title>THE BOARD</title>"},
      {{"\xDB\xB2 Files of!Careas \xB1\xB0"}, "<title>Files of 2 areas</title>"},
      {{" <b>Caf\x82</b> & \"co\" "},
       "<title>&lt;b&gt;Caf\xC3\xA9&lt;/b&gt; &amp; &quot;co&quot;</title>"},
      {{"\xCD\xCD", "   "}, "<title>TOLV 90.04.24; File area listing utility</title>"},
  };
  for (const auto& c : cases) {
    Settings settings = ColoredSettings();
    // Two areas, so that "!C" in the header turns into "2"; the "areas" right behind it stays as
    // text.
    settings.areas.resize(2);
    for (const std::string& text : c.header) settings.header.lines.push_back({"\x1b[0;m", text});
    StringChannel file;
    // Opening alone is enough, as the title is written with the head of the page.
    HtmlListing(file, settings, CodePage()).Opening();
    EXPECT_NE(std::string::npos, file.out.find(c.title)) << c.title;
  }
}

TEST(HtmlListing, AreasAndTheirIndexLinks) {
  Settings settings = ColoredSettings();
  settings.areas = {Area{"Uploads & more", "UP\\", ""}, Area{"Games", "GAMES\\", ""}};
  FileStatus status;
  status.size = 1;
  Pair pair(settings);
  pair.Both([&](Listing& listing) {
    listing.Opening();
    listing.IndexLine(1, settings.areas[0].description);
    listing.IndexLine(2, settings.areas[1].description);
    listing.IndexEnd();
    // Area numbers start at 1 and the vector at 0, hence the subtraction.
    for (int number : {1, 2}) {
      listing.AreaStart(number, settings.areas[number - 1]);
      listing.Entry("A.ZIP", "a", {"A.ZIP", status});
      listing.AreaEnd();
    }
    listing.Closing();
  });
  const std::string& page = pair.htmlFile.out;
  // The colour span is closed before the link ends and opened again after it, so the elements nest
  // properly.
  EXPECT_NE(std::string::npos,
            page.find("<a href=\"#area-1\"><span class=\"f5 b0\">Area 1   Uploads &amp; "
                      "more</span></a><span class=\"f5 b0\">\n"));
  EXPECT_NE(std::string::npos, page.find("<a href=\"#area-2\">"));
  // The entry colour 0;1;33, bright yellow on black, becomes the classes f14 and b0.
  EXPECT_NE(std::string::npos, page.find("<span id=\"area-1\"><span class=\"f14 b0\">A.ZIP"));
  EXPECT_NE(std::string::npos, page.find("<span id=\"area-2\">"));
  // Every element is closed, in order: the colour spans inside the links and areas.
  EXPECT_EQ(Count(page, "<span"), Count(page, "</span>"));
  EXPECT_EQ(Count(page, "<a "), Count(page, "</a>"));
  EXPECT_EQ(std::string::npos, page.find("</a></span>"));
  EXPECT_EQ(pair.utf8File.out, testing::PreText(page));
}

}  // namespace
}  // namespace tolv
