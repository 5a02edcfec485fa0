/*
 * Follows the colour sequences of the ANSI listing and turns their state into CSS. ApplySgr
 * changes a caller's TextAttributes parameter by parameter, and that state carries over from one
 * sequence to the next. DisplayedColors then maps it to DOS palette numbers, from which
 * AttributeClasses forms class names that AttributeStyleSheet must define. From the defaults,
 * "0;1;33" sets bold and foreground 3, which is palette colour 6, brightened to 14: "f14 b0".
 */
#include "listing/ansi_attributes.h"

#include <array>
#include <utility>

namespace tolv {
namespace {

constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// SGR numbers colours red-green-blue from bit 0, the DOS palette blue-green-red.
constexpr std::array<int, 8> kPaletteOfSgrColor = {0, 4, 2, 6, 1, 5, 3, 7};

// Matches no case and lies outside both colour ranges, so ApplyParameter ignores it.
constexpr int kNotANumber = -1;

int ParameterValue(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kNotANumber;
    // Keeps a long run of digits from overflowing: the value stops growing once it reaches 1000
    // and never exceeds 9999. Later characters are still checked for being digits.
    if (value < 1000) value = value * 10 + (c - '0');  // beyond that it is unknown anyway
  }
  return value;
}

void ApplyParameter(int value, TextAttributes& a) {
  switch (value) {
    case 0:
      a = TextAttributes{};
      return;
    case 1:
      a.bold = true;
      return;
    case 4:
      a.underline = true;
      return;
    case 5:
      a.blink = true;
      return;
    case 7:
      a.reverse = true;
      return;
    case 22:
      a.bold = false;
      return;
    case 24:
      a.underline = false;
      return;
    case 25:
      a.blink = false;
      return;
    case 27:
      a.reverse = false;
      return;
    case 39:
      a.foreground = TextAttributes{}.foreground;
      return;
    case 49:
      a.background = TextAttributes{}.background;
      return;
    default:
      break;
  }
  if (value >= 30 && value <= 37) a.foreground = value - 30;
  if (value >= 40 && value <= 47) a.background = value - 40;
}

}  // namespace

void ApplySgr(std::string_view parameters, TextAttributes& attributes) {
  while (true) {
    const std::size_t end = parameters.find(';');
    ApplyParameter(ParameterValue(parameters.substr(0, end)), attributes);
    if (end == std::string_view::npos) return;
    // After a closing ";" the text left is empty and counts as one more parameter, 0, so "1;" ends
    // in a reset.
    parameters.remove_prefix(end + 1);
  }
}

ScreenColors DisplayedColors(const TextAttributes& attributes) {
  int front = kPaletteOfSgrColor[attributes.foreground & 7];
  int back = kPaletteOfSgrColor[attributes.background & 7];
  // The swap has to come before bold is added: "1;7" on the defaults turns 7 on 0 into 0 on 7,
  // then 8 on 7. The other order would brighten the background.
  if (attributes.reverse) std::swap(front, back);
  return {attributes.bold ? front + 8 : front, back};
}

std::string_view PaletteColor(int number) { return kPalette[number & 15]; }

std::string AttributeClasses(const TextAttributes& attributes) {
  const ScreenColors colors = DisplayedColors(attributes);
  std::string classes =
      "f" + std::to_string(colors.foreground) + " b" + std::to_string(colors.background);
  if (attributes.underline) classes += " ul";
  if (attributes.blink) classes += " blink";
  return classes;
}

std::string_view AttributeStyleSheet() {
  // Built once, on the first call, and kept for the rest of the run, so the returned view stays
  // valid.
  static const std::string sheet = [] {
    std::string css;
    for (int i = 0; i < 16; ++i)
      css += ".f" + std::to_string(i) + "{color:" + std::string(kPalette[i]) + "}\n";
    for (int i = 0; i < 8; ++i)
      css += ".b" + std::to_string(i) + "{background-color:" + std::string(kPalette[i]) + "}\n";
    css +=
        ".ul{text-decoration:underline}\n"
        ".blink{animation:blink 1s step-end infinite}\n"
        "@keyframes blink{50%{color:transparent}}\n"
        "@media (prefers-reduced-motion:reduce){.blink{animation:none}}\n";
    return css;
  }();
  return sheet;
}

}  // namespace tolv
