// The display attributes that the ANSI listing's colour sequences (SGR, ESC "[" ... "m")
// set, and how the HTML page shows them in the colours of the DOS palette.
#pragma once

#include <string>
#include <string_view>

namespace tolv {

/// What the colour sequences so far have set. Colours are SGR colour numbers:
/// 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
/// The default is light grey on black, nothing else set.
struct TextAttributes {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;

  bool operator==(const TextAttributes&) const = default;
};

/// Applies the parameters of one SGR sequence, the text between ESC "[" and "m"
/// ("0;1;33"), from left to right: 0 resets, 1 bold, 4 underline, 5 blink, 7 reverse,
/// 22, 24, 25 and 27 clear them, 30-37 and 40-47 set the colours, 39 and 49 set the
/// default colour. An empty parameter is 0, so an empty text resets. Any other
/// parameter, one that is not all digits among them, is ignored.
void ApplySgr(std::string_view parameters, TextAttributes& attributes);

/// The colours a DOS screen shows, as DOS palette numbers (see PaletteColor).
struct ScreenColors {
  int foreground;  // 0-15
  int background;  // 0-7
};

/// Bold shows the bright variant of the foreground. Reverse swaps the two colours and
/// bold still brightens the foreground, the colour shown in front: as on the VGA text
/// screen, whose intensity bit belongs to the foreground, so "1;7" is dark grey on light
/// grey. A bright background never arises.
ScreenColors DisplayedColors(const TextAttributes& attributes);

/// "#RRGGBB" of DOS palette colour 0-15: black, blue, green, cyan, red, magenta,
/// brown, light grey, then their bright variants from dark grey to white.
std::string_view PaletteColor(int number);

/// The CSS classes that show the attributes: "f<foreground> b<background>" of
/// DisplayedColors, then " ul" when underlined and " blink" when blinking ("f14 b0").
std::string AttributeClasses(const TextAttributes& attributes);

/// The CSS rules of those classes, for the page's <style> element: .f0 to .f15 (text
/// colour), .b0 to .b7 (background), .ul (underline), .blink (the text blinks, unless
/// the reader asked for reduced motion).
std::string_view AttributeStyleSheet();

}  // namespace tolv
