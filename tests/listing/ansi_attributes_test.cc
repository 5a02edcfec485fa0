/*
 * Checks how the parameters of ANSI colour sequences turn into text attributes, and how those are
 * shown as style classes and palette colours. Tables of parameter strings are applied in order to
 * one set of attributes, which carries its state from each sequence to the next. The resulting
 * state is then compared as class names or as displayed colours. The last test ties the class
 * names to the style sheet by looking up a rule for every class that any state can produce.
 */
#include "listing/ansi_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolv {
namespace {

// Each string is only the part between "ESC[" and "m". With no sequences the default state comes
// back, light grey on black.
TextAttributes AfterSequences(const std::vector<std::string_view>& sequences) {
  TextAttributes attributes;
  for (std::string_view parameters : sequences) ApplySgr(parameters, attributes);
  return attributes;
}

TEST(AnsiAttributes, SequencesBuildOnEachOther) {
  const struct {
    std::vector<std::string_view> sequences;
    // Classes use DOS colour numbers, where red is 4 and blue is 1, and bold adds 8 to the
    // foreground. For "0;1;31;44;7", red on blue is swapped by reverse, and bold goes to the new
    // front: 1 + 8 gives "f9", and the background is "b4".
    const char* classes;
  } cases[] = {
      {{}, "f7 b0"},
      {{"0;1;33"}, "f14 b0"},      // yellow on black
      {{"0;0;36"}, "f3 b0"},       // cyan
      {{"0;1;31;44"}, "f12 b1"},   // bright red on blue
      {{"0;1;37;40"}, "f15 b0"},   // white
      {{"30;1"}, "f8 b0"},         // dark grey
      {{"0;33"}, "f6 b0"},         // brown
      {{"0;7"}, "f0 b7"},          // black on light grey
      {{"0;1;7"}, "f8 b7"},        // bold stays in front: dark grey on light grey
      {{"0;1;31;44;7"}, "f9 b4"},  // bright blue on red
      {{"1;33", "44", "22"}, "f6 b1"},
      {{"0;32", "1", "5", "4"}, "f10 b0 ul blink"},
      {{"7", "33"}, "f0 b6"},  // a colour set under reverse is swapped too
      {{"1;4;5;7;31;42", "0"}, "f7 b0"},
      {{"1;4;5;7;31;42", "22;24;25;27"}, "f4 b2"},
      {{"31;41", "39"}, "f7 b4"},
      {{"31;41", "49"}, "f4 b0"},
      {{"1;33", ""}, "f7 b0"},     // empty text: reset
      {{"1;33", ";34"}, "f1 b0"},  // empty parameter: 0
      {{"1;33", "1;;34"}, "f1 b0"},
      {{"1;33", "34;"}, "f7 b0"},
      {{"0033"}, "f6 b0"},
      {{"36", "2;3;6;8;9;38;48;90;107"}, "f3 b0"},  // unknown numbers
      {{"36", "3x;1"}, "f11 b0"},                   // not a number
      {{"36", "?1"}, "f3 b0"},
      {{"36", "99999999999999999999;1"}, "f11 b0"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Rebuilds the sequences in readable form, since the failure message would otherwise not tell
    // which row failed.
    for (std::string_view s : c.sequences) shown += "ESC[" + std::string(s) + "m ";
    EXPECT_EQ(c.classes, AttributeClasses(AfterSequences(c.sequences))) << shown;
  }
}

TEST(AnsiAttributes, ColoursOfTheDosPalette) {
  const struct {
    std::string_view parameters;
    std::string_view foreground;
    std::string_view background;
  } cases[] = {
      {"30;47", "#000000", "#AAAAAA"},     {"31;46", "#AA0000", "#00AAAA"},
      {"32;45", "#00AA00", "#AA00AA"},     {"33;44", "#AA5500", "#0000AA"},
      {"34;43", "#0000AA", "#AA5500"},     {"35;42", "#AA00AA", "#00AA00"},
      {"36;41", "#00AAAA", "#AA0000"},     {"37;40", "#AAAAAA", "#000000"},
      {"1;30", "#555555", "#000000"},      {"1;31", "#FF5555", "#000000"},
      {"1;32", "#55FF55", "#000000"},      {"1;33", "#FFFF55", "#000000"},
      {"1;34", "#5555FF", "#000000"},      {"1;35", "#FF55FF", "#000000"},
      {"1;36", "#55FFFF", "#000000"},      {"1;37", "#FFFFFF", "#000000"},
      {"1;7;34;43", "#FFFF55", "#0000AA"},
  };
  for (const auto& c : cases) {
    // Bold and reverse are already worked into these colours. For "1;7;34;43", blue on brown is
    // swapped, then bold brightens the brown: 6 + 8 = 14, "#FFFF55", on blue, "#0000AA".
    const ScreenColors colors = DisplayedColors(AfterSequences({c.parameters}));
    EXPECT_EQ(c.foreground, PaletteColor(colors.foreground)) << c.parameters;
    EXPECT_EQ(c.background, PaletteColor(colors.background)) << c.parameters;
  }
}

TEST(AnsiAttributes, StyleSheetDefinesEveryClass) {
  const std::string_view sheet = AttributeStyleSheet();
  for (const char* rule :
       {".f0{color:#000000}", ".f6{color:#AA5500}", ".f8{color:#555555}", ".f14{color:#FFFF55}",
        ".f15{color:#FFFFFF}", ".b0{background-color:#000000}", ".b1{background-color:#0000AA}",
        ".b7{background-color:#AAAAAA}", ".ul{text-decoration:underline}"})
    EXPECT_NE(std::string_view::npos, sheet.find(rule)) << rule;

  // Every class a state can be given, over all colours and attributes.
  for (int state = 0; state < 64 * 16; ++state) {
    TextAttributes a;
    // The ten bits of state hold three for each colour and one for each of the four flags, which
    // makes 64 * 16 = 1024 states. State 588 is 512 + 64 + 8 + 4: foreground 4, background 1, bold
    // and reverse.
    a.foreground = state & 7;
    a.background = (state >> 3) & 7;
    a.bold = state & 64;
    a.underline = state & 128;
    a.blink = state & 256;
    a.reverse = state & 512;
    const std::string classes = AttributeClasses(a);
    std::size_t start = 0;
    while (start < classes.size()) {
      std::size_t end = classes.find(' ', start);
      // The last class has no blank after it and runs to the end of the text; start then passes
      // the size and the loop ends.
      if (end == std::string::npos) end = classes.size();
      // The brace belongs to the search text: without it, ".f1" would also be found in ".f10{" and
      // a missing rule would go unnoticed.
      const std::string selector = "." + classes.substr(start, end - start) + "{";
      EXPECT_NE(std::string_view::npos, sheet.find(selector)) << classes;
      start = end + 1;
    }
  }
}

}  // namespace
}  // namespace tolv
