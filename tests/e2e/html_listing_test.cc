// The HTML listing in a real browser: headless Chromium, JavaScript off, reads the page
// and gives back the document it built. Its text is the UTF-8 listing's, nothing of
// FILES.BBS becomes markup, and the colour sequences become the DOS palette's classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/browser.h"
#include "support/html_text.h"
#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

// Without Chromium the browser tests skip, unless TOLV_REQUIRE_CHROMIUM is set (as CI
// sets it): then they fail.
#define NEED_CHROMIUM(chromium)                                                             \
  const std::optional<std::string> chromium = FindChromium();                               \
  if (!chromium) {                                                                          \
    if (std::getenv("TOLV_REQUIRE_CHROMIUM") != nullptr)                                    \
      FAIL() << "Chromium not found, and TOLV_REQUIRE_CHROMIUM is set";                     \
    GTEST_SKIP() << "Chromium not found: install Debian's chromium package (.ci/run does) " \
                    "or name the program in TOLV_CHROMIUM";                                 \
  }

std::string DomOf(const std::string& chromium, const fs::path& page) {
  BrowserResult result = DumpDom(chromium, page);
  EXPECT_TRUE(result.ok) << result.problem;
  return result.output;
}

// A board whose texts hold markup, quotes, ampersands and an ESC sequence of their own.
void WriteHostileBoard(const TempDir& work) {
  WriteBytes(work / "TOLV.CFG",
             "AVAILUTF8,ALL.UTF\r\n"
             "AVAILHTML,ALL.HTM\r\n"
             "COLOR,1;33,0;36,5;32,0;37,7;1;31,44;33\r\n"
             "EXTDESC,+\r\n"
             "MISSING,\"<missing> & \"\r\n"
             "LISTAREAS\r\n"
             "HEADER,1;37,\"\xC9\xCD\xCD\xBB Caf\x82 <b>Board</b> \xBA\"\r\n"
             "HEADER,0;37,Files of!Careas on !A\r\n"
             "DIRHEADER,1;36,Area!D- !E\r\n"
             "DIRFOOTER,0;36,!Hfiles !Ibytes\r\n"
             "FOOTER,1;35,Grand total!Jfiles\r\n"
             "AREA,Uploads & <new>,UP\\,/M\r\n"
             "AREA,Games,GAMES\\,\r\n");
  WriteBytes(work / "UP/FILES.BBS",
             " <script>document.title='x'</script> & \"both\" 'quotes' \x1b[1;31mnot red\r\n"
             "GAME.ZIP A <b>fine</b> game & more\r\n"
             "+ second line \xC4\xC4 \x82\r\n"
             "R&D'S.ZIP Research & \"development\"\r\n"
             "X<i>&\"'.ZIP Not on disk\r\n");
  WriteBytes(work / "UP/GAME.ZIP", std::string(786, 'g'));
  WriteBytes(work / "UP/R&D'S.ZIP", "rd");
  WriteBytes(work / "GAMES/FILES.BBS", "DOOM.ZIP Doom \xB0\xB1\xB2\xDB\r\n");
  WriteBytes(work / "GAMES/DOOM.ZIP", std::string(4480, 'd'));
  SetModified(work / "UP/GAME.ZIP", "2026-12-01 08:00:00");
  SetModified(work / "UP/R&D'S.ZIP", "1995-07-14 12:00:00");
  SetModified(work / "GAMES/DOOM.ZIP", "1993-12-10 00:00:00");
}

TolvResult RunIn(const fs::path& folder) {
  TolvRun run;
  run.directory = folder;
  return RunTolv(run);
}

TEST(HtmlListing, BrowserRunsNoScriptOfThePage) {
  NEED_CHROMIUM(chromium);
  TempDir work;
  WriteBytes(work / "script.html",
             "<!DOCTYPE html><html><head><title>t</title></head><body><pre>x</pre>"
             "<script>document.body.append('SCRIPT' + 'RAN')</script></body></html>");
  const std::string dom = DomOf(*chromium, work / "script.html");
  EXPECT_NE(std::string::npos, dom.find("<pre>x</pre>")) << dom;
  EXPECT_EQ(std::string::npos, dom.find("SCRIPTRAN")) << dom;
}

// The text inside the page's <pre>, as the browser built it, is the UTF-8 listing of
// the same run: the example board, and a board whose texts try to become markup.
TEST(HtmlListing, PageTextIsTheUtf8Listing) {
  NEED_CHROMIUM(chromium);
  const struct {
    const char* what;
    const char* page;
    const char* utf8;
  } boards[] = {{"example", "ALLFILES.HTM", "ALLFILES.UTF"}, {"hostile", "ALL.HTM", "ALL.UTF"}};
  for (const auto& board : boards) {
    SCOPED_TRACE(board.what);
    TempDir work;
    if (std::string(board.what) == "example")
      fs::copy(fs::path(TOLV_SOURCE_DIR) / "examples" / "board", work.path(),
               fs::copy_options::recursive);
    else
      WriteHostileBoard(work);
    TolvResult result = RunIn(work.path());
    ASSERT_EQ(0, result.status) << result.console << result.errors;
    const std::string dom = DomOf(*chromium, work.path() / board.page);
    const std::string expected = ReadBytes(work.path() / board.utf8);
    const std::string shown = PreText(dom);
    EXPECT_EQ(expected, shown);
    EXPECT_NE(std::string::npos, dom.find("<span id=\"area-1\">"));
    EXPECT_NE(std::string::npos, dom.find("<a href=\"#area-2\">"));
    EXPECT_EQ(std::string::npos, dom.find("<script")) << "the page holds a script";
  }
}

TEST(HtmlListing, FilesBbsTextStaysTextAndColoursAreTheSequences) {
  NEED_CHROMIUM(chromium);
  TempDir work;
  WriteHostileBoard(work);
  TolvResult result = RunIn(work.path());
  ASSERT_EQ(0, result.status) << result.console << result.errors;
  const std::string dom = DomOf(*chromium, work.path() / "ALL.HTM");

  // Not one element came from the texts of FILES.BBS or of the configuration.
  for (const char* element : {"<script", "<b>", "<i>", "<new>", "<missing>"})
    EXPECT_EQ(std::string::npos, dom.find(element)) << element;
  EXPECT_NE(std::string::npos,
            dom.find("&lt;script&gt;document.title='x'&lt;/script&gt; &amp; \"both\" 'quotes' "
                     "\x1b[1;31mnot red"));
  EXPECT_NE(std::string::npos, dom.find("X&lt;i&gt;&amp;\"'.ZIP"));
  EXPECT_NE(std::string::npos, dom.find("R&amp;D'S.ZIP"));
  EXPECT_NE(std::string::npos, dom.find("<title>Caf\xC3\xA9 &lt;b&gt;Board&lt;/b&gt;</title>"));

  // Each colour sequence sets the classes of the text after it; the ESC sequence of
  // FILES.BBS is text, and its line keeps the text colour.
  const struct {
    const char* text;
    const char* sequence;
    const char* classes;
  } colours[] = {
      {"GAME.ZIP", "1;33: bold yellow", "f14 b0"},
      {" 1-Dec-26", "5;32: blinking green", "f2 b0 blink"},
      {"&lt;missing&gt;", "7;1;31: reverse of bold red", "f8 b4"},
      {"not red", "44;33: yellow (brown) on blue", "f6 b1"},
  };
  for (const auto& colour : colours)
    EXPECT_EQ(std::optional<std::string>(colour.classes), ClassOfSpanWith(dom, colour.text))
        << colour.sequence;
  for (const char* rule :
       {".f14{color:#FFFF55}", ".f2{color:#00AA00}", ".f8{color:#555555}",
        ".b4{background-color:#AA0000}", ".f6{color:#AA5500}", ".b1{background-color:#0000AA}"})
    EXPECT_NE(std::string::npos, dom.find(rule)) << rule;
}

}  // namespace
}  // namespace tolv::testing
