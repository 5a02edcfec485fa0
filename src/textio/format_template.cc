/*
 * Splits a print template into literal runs and fields, and writes numbers in the shape such
 * fields describe. The constructor scans the text once and stores the elements in order. The
 * formatting functions don't read those elements: the caller passes positions, decimals and point.
 * Both number types are reduced to a sign and decimal digits, which Layout turns into text, except
 * that positive whole numbers that fit are written directly.
 */
#include "textio/format_template.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace tolv {
namespace {

// Neighbouring literal characters share one element; a new one starts only at the beginning or
// after a field.
void AddLiteral(std::vector<TemplateElement>& elements, char c) {
  if (elements.empty() || elements.back().IsField()) elements.push_back(TemplateElement{});
  elements.back().literal.push_back(c);
}

// Digits of a magnitude split at the decimal point, rounded to `decimals` places by
// its first dropped digit.
struct Digits {
  std::string integer;  // no leading zeros; empty for a value below 1
  std::string fraction;
};

// Adds one to the last kept digit and carries leftwards across the point. When every digit is 9
// they all become 0 and a 1 goes in front: 9.99 turns into 10.00.
void RoundUp(Digits& digits) {
  for (std::size_t i = digits.fraction.size(); i-- > 0;) {
    if (digits.fraction[i] != '9') {
      ++digits.fraction[i];
      return;
    }
    digits.fraction[i] = '0';
  }
  for (std::size_t i = digits.integer.size(); i-- > 0;) {
    if (digits.integer[i] != '9') {
      ++digits.integer[i];
      return;
    }
    digits.integer[i] = '0';
  }
  digits.integer.insert(digits.integer.begin(), '1');
}

std::string Layout(bool negative, Digits digits, int integerPositions, int decimals, bool point) {
  // Zero arrives as "0" and becomes empty here, so that it claims no position when the width is
  // checked.
  std::size_t first = digits.integer.find_first_not_of('0');
  digits.integer = first == std::string::npos ? std::string() : digits.integer.substr(first);
  bool isZero =
      digits.integer.empty() && digits.fraction.find_first_not_of('0') == std::string::npos;
  // Judged after rounding: -0.004 with two decimals is written as 0.00, without a sign.
  if (isZero) negative = false;

  std::string decimalsText;
  if (point) {
    decimalsText.push_back('.');
    decimalsText.append(digits.fraction, 0, static_cast<std::size_t>(decimals));
  }

  // A lone zero before the point isn't counted, so -0.5 fits "#.#" as "-.5", while "##.#" has room
  // for "-0.5".
  int needed = static_cast<int>(digits.integer.size()) + (negative ? 1 : 0);
  std::string text;
  if (needed > integerPositions) {
    // Too wide: "%" and the whole number, however many positions it exceeds by.
    text.push_back('%');
    if (negative) text.push_back('-');
    // The digits are empty here only for a negative fraction without integer positions: -0.5 in
    // ".#" gives "%-0.5".
    text.append(digits.integer.empty() ? std::string_view("0") : std::string_view(digits.integer));
  } else {
    int blanks = integerPositions - needed;
    std::string_view integerText = digits.integer;
    if (integerText.empty() && blanks >= 1) {
      --blanks;
      integerText = "0";
    }
    text.assign(static_cast<std::size_t>(blanks), ' ');
    if (negative) text.push_back('-');
    text.append(integerText);
  }
  text.append(decimalsText);
  return text;
}

}  // namespace

FormatTemplate::FormatTemplate(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    // An underscore at the very end has nothing to escape and falls through to literal text.
    if (c == '_' && i + 1 < text.size()) {
      AddLiteral(elements_, text[i + 1]);
      i += 2;
      continue;
    }
    if (c == '\\') {
      // Only blanks may stand between the two backslashes. Otherwise `i` hasn't moved, and the
      // first backslash becomes literal text.
      std::size_t close = i + 1;
      while (close < text.size() && text[close] == ' ') ++close;
      if (close < text.size() && text[close] == '\\') {
        TemplateElement field;
        field.kind = TemplateElement::Kind::kTextField;
        field.width = static_cast<int>(close - i + 1);
        elements_.push_back(field);
        ++fieldCount_;
        i = close + 1;
        continue;
      }
    }
    if (c == '&' || c == '!') {
      TemplateElement field;
      field.kind = c == '&' ? TemplateElement::Kind::kWholeText : TemplateElement::Kind::kTextField;
      field.width = 1;
      elements_.push_back(field);
      ++fieldCount_;
      ++i;
      continue;
    }
    // A point opens a field only when "#" follows; then the field has no integer positions.
    bool startsNumber = c == '#' || (c == '.' && i + 1 < text.size() && text[i + 1] == '#');
    if (startsNumber) {
      TemplateElement field;
      field.kind = TemplateElement::Kind::kNumber;
      while (i < text.size() && text[i] == '#') {
        ++field.integerPositions;
        ++i;
      }
      // A point right after "#" belongs to the field even without decimals, so "##." is three
      // characters wide.
      if (i < text.size() && text[i] == '.') {
        field.point = true;
        ++i;
        while (i < text.size() && text[i] == '#') {
          ++field.decimals;
          ++i;
        }
      }
      widestNumberField_ = std::max(
          widestNumberField_, field.integerPositions + (field.point ? field.decimals + 1 : 0));
      elements_.push_back(field);
      ++fieldCount_;
      continue;
    }
    AddLiteral(elements_, c);
    ++i;
  }
}

std::string FormatNumberField(std::int64_t value, int integerPositions, int decimals, bool point) {
  std::string text;
  AppendNumberField(text, value, integerPositions, decimals, point);
  return text;
}

void AppendNumberField(std::string& text, std::int64_t value, int integerPositions, int decimals,
                       bool point) {
  if (value > 0 && !point) {
    // The common case of the listings: a positive whole number right-aligned.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    auto length = static_cast<int>(end - digits);
    // A number that is too wide goes on to Layout for its "%": 1234 in three positions gives
    // "%1234".
    if (length <= integerPositions) {
      text.append(static_cast<std::size_t>(integerPositions - length), ' ');
      text.append(digits, end);
      return;
    }
  }
  bool negative = value < 0;
  // Negated as unsigned, because the magnitude of the smallest int64_t doesn't fit the signed
  // type.
  std::uint64_t magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  Digits digits{std::to_string(magnitude), std::string(static_cast<std::size_t>(decimals), '0')};
  text.append(Layout(negative, std::move(digits), integerPositions, decimals, point));
}

std::string FormatNumberField(double value, int integerPositions, int decimals, bool point) {
  // Infinities and NaN are laid out as zero; their text would have no point to split at.
  if (!std::isfinite(value)) value = 0;
  bool negative = std::signbit(value);
  // The exact binary value, written out far enough that its first dropped digit is
  // exact: a single never needs more than this many places to settle that digit.
  constexpr int kPlaces = 100;
  // Room for the largest double: 309 integer digits, the point and 100 places.
  char text[512];
  auto written_end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed, kPlaces);
  std::string_view written(text, static_cast<std::size_t>(written_end.ptr - text));
  auto dot = written.find('.');
  Digits digits{std::string(written.substr(0, dot)),
                std::string(written.substr(dot + 1, static_cast<std::size_t>(decimals)))};
  // `decimals` must be below kPlaces for this digit to exist. The stored binary value decides:
  // 0.125 gives 0.13 at two decimals, but 2.675 is held slightly lower and gives 2.67.
  if (written[dot + 1 + static_cast<std::size_t>(decimals)] >= '5') RoundUp(digits);
  return Layout(negative, std::move(digits), integerPositions, decimals, point);
}

std::string FreeFormNumber(std::int64_t value) {
  std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  std::string text(1, value < 0 ? '-' : ' ');
  text.append(std::to_string(magnitude));
  text.push_back(' ');
  return text;
}

}  // namespace tolv
