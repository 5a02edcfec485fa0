// Format templates: the layouts of a print call, read once into their fields and
// literal texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolv {

struct TemplateElement {
  enum class Kind {
    kLiteral,    // text written as it stands
    kTextField,  // backslash, k blanks, backslash: k + 2 characters; "!" is 1
    kWholeText,  // "&": the whole text
    kNumber,     // "#"s, optionally "." and more "#"s
  };
  Kind kind = Kind::kLiteral;
  std::string literal;
  int width = 0;             // text field
  int integerPositions = 0;  // number field
  int decimals = 0;
  bool point = false;
  bool IsField() const { return kind != Kind::kLiteral; }
};

/// A template read from left to right: a backslash, k blanks and a backslash make a
/// text field k + 2 wide; "!" a text field 1 wide; "&" a text field as wide as its
/// item; "#"s, optionally "." and more "#"s, a number field; "_" writes the next
/// character literally; every other character is literal text.
class FormatTemplate {
 public:
  explicit FormatTemplate(std::string_view text);

  const std::vector<TemplateElement>& elements() const { return elements_; }
  bool hasFields() const { return fieldCount_ > 0; }
  /// The characters of the widest number field: integer positions, point, decimals.
  int widestNumberField() const { return widestNumberField_; }

 private:
  std::vector<TemplateElement> elements_;
  int fieldCount_ = 0;
  int widestNumberField_ = 0;
};

/// A number field of p integer positions and d decimals (with `point`), laid out by
/// the template rules: rounded half away from zero, right-aligned, a "0" before the
/// point of a value below 1 when there is room, and "%" then the whole number when
/// it does not fit.
std::string FormatNumberField(std::int64_t value, int integerPositions, int decimals, bool point);
std::string FormatNumberField(double value, int integerPositions, int decimals, bool point);
/// The same, appended to `text`.
void AppendNumberField(std::string& text, std::int64_t value, int integerPositions, int decimals,
                       bool point);

/// The free form of a number: a blank or "-", the digits, a blank.
std::string FreeFormNumber(std::int64_t value);

}  // namespace tolv
