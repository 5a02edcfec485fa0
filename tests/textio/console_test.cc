/*
 * Checks the exact bytes a Console sends to its stream, and the column it counts, when text,
 * numbers, template items and screen commands are printed into it. A captured stream takes the
 * output. The row rules are run once as a terminal and once as a log and must give the same text;
 * the later tests show where the two part, and how a held log waits for its release.
 */
#include "textio/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/capture.h"
#include "textio/format_template.h"

namespace tolv {
namespace {

std::string Filler(std::size_t n) { return std::string(n, 'a'); }

TEST(Console, FreeItemsKeepToTheRowsOf80Columns) {
  using C = Console&;
  const struct {
    const char* what;
    std::function<void(C)> items;
    std::string out;
  } cases[] = {
      {"a line", [](C c) { PrintText(c, "Reading TOLV.CFG", Ending::kEndLine); },
       "Reading TOLV.CFG\n"},
      {"an item longer than the room starts a new row",
       [](C c) {
         // 70 columns are taken and 10 are free, so an item of 11 moves to the next row whole
         // instead of being split.
         PrintText(c, Filler(70));
         PrintText(c, "bbbbbbbbbbb");
       },
       Filler(70) + "\nbbbbbbbbbbb"},
      {"an item that fills the row exactly goes on the next",
       [](C c) {
         // 70 + 10 fills the row to its last column, and the line feed is not written until c
         // arrives.
         PrintText(c, Filler(70));
         PrintText(c, "bbbbbbbbbb");
         PrintText(c, "c");
       },
       Filler(70) + "bbbbbbbbbb\nc"},
      {"at column 0 a long item is written and wraps",
       [](C c) { PrintText(c, std::string(100, 'x')); },
       std::string(80, 'x') + "\n" + std::string(20, 'x')},
      {"one character of room",
       [](C c) {
         PrintText(c, Filler(79));
         PrintText(c, "bc");
         PrintText(c, "d");
       },
       Filler(79) + "\nbcd"},
      {"the last column",
       [](C c) {
         PrintText(c, Filler(79));
         PrintText(c, "b");
         PrintText(c, "c");
       },
       Filler(79) + "b\nc"},
      {"a free number with its blanks",
       [](C c) {
         PrintText(c, Filler(78));
         PrintInteger(c, 5);
       },
       Filler(78) + "\n 5 "},
      {"a free number that just fits",
       [](C c) {
         PrintText(c, Filler(77));
         PrintInteger(c, 5);
         PrintText(c, "x");
       },
       Filler(77) + " 5 \nx"},
      {"template items are not moved",
       [](C c) {
         PrintText(c, Filler(78));
         // The field is five characters wide and starts at column 79, so two of them stay on the
         // row and three wrap.
         FormatTemplate layout("\\   \\");
         TemplatePrint(c, layout).Text("abcde");
       },
       Filler(78) + "ab\ncde"},
      {"a line end starts the row again",
       [](C c) {
         PrintText(c, Filler(70), Ending::kEndLine);
         PrintText(c, Filler(70));
       },
       Filler(70) + "\n" + Filler(70)},
      {"tabulation counts 80 columns",
       [](C c) {
         // 90 is taken modulo 80, which gives column 10: nine blanks, then the x.
         TabTo(c, 90);
         PrintText(c, "x");
       },
       std::string(9, ' ') + "x"},
  };
  for (bool terminal : {false, true}) {
    for (const auto& c : cases) {
      testing::CapturedStream out;
      {
        Console console(terminal, out.file());
        c.items(console);
      }
      EXPECT_EQ(c.out, out.Text()) << c.what << (terminal ? " (terminal)" : " (log)");
    }
  }
}

TEST(Console, ScreenControlOnlyOnATerminal) {
  const struct {
    bool terminal;
    std::string out;
    // Counted from 0: moving to column 30 passes 29 columns, and the 14 characters of the progress
    // text make 43.
    int column;
  } cases[] = {
      {true, "ab\x1b[H\x1b[2J\r\r\x1b[29C\r\x1b[29CAdding...     ", 43},
      {false, "ab", 2},
  };
  for (const auto& c : cases) {
    testing::CapturedStream out;
    Console console(c.terminal, out.file());
    PrintText(console, "ab");
    console.ClearScreen();
    console.MoveToColumn(1);
    console.MoveToColumn(30);
    ShowProgress(console, 30, "Adding...     ");
    EXPECT_EQ(c.out, out.Text()) << c.terminal;
    EXPECT_EQ(c.column, console.column()) << c.terminal;
  }
}

TEST(Console, HeldLogReachesTheOutputOnlyWhenReleased) {
  testing::CapturedStream out;
  {
    Console console(true, out.file());
    console.Hold();
    // Held, even a terminal writes a log.
    console.ClearScreen();
    PrintText(console, "Uploads... ");
    ShowProgress(console, 12, "Reading...     ");
    // A flush must leave a held log where it is; Release is what lets it out.
    console.Flush();
    EXPECT_EQ("", out.Text());
    console.Release();
    PrintText(console, "after", Ending::kEndLine);
    console.Flush();
    EXPECT_EQ("Uploads... after\n", out.Text());
  }
  testing::CapturedStream dropped;
  {
    // Never released, so the text is gone with the console.
    Console console(false, dropped.file());
    console.Hold();
    PrintText(console, "a good run", Ending::kEndLine);
  }
  EXPECT_EQ("", dropped.Text());
}

}  // namespace
}  // namespace tolv
