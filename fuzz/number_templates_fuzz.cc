// Number fields and free-form numbers on values and field shapes taken from the
// input. A fitting value fills exactly its field; one that does not fit starts with
// "%"; the digits are those of the value rounded half away from zero from its exact
// binary value, which a long printf expansion gives independently.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "fuzz_support.h"
#include "textio/format_template.h"
#include "textio/print.h"

namespace {

using tolv::fuzz::Require;

// The shape of one number field, as FormatNumberField takes it. The width counts decimals only
// together with the point, so 3 integer positions and 2 decimals with a point make 6 characters.
struct Shape {
  int integerPositions = 1;
  int decimals = 0;
  bool point = false;
  int width() const { return integerPositions + (point ? decimals + 1 : 0); }
};

// A field of at most 24 characters with at least one "#".
Shape ShapeOf(tolv::fuzz::ByteReader& input) {
  Shape shape;
  std::uint8_t first = input.Byte();
  std::uint8_t second = input.Byte();
  shape.integerPositions = first % 25;
  shape.point = (second & 1) != 0;
  // The low bit of the second byte chooses the point, so the decimals come from the other seven
  // bits: 0 to 24, as for the integer positions.
  shape.decimals = shape.point ? (second >> 1) % 25 : 0;
  // A field over 24 loses decimals, not integer positions: 20 positions and 10 decimals would be
  // 31 wide, so 3 decimals stay and 20 + 1 + 3 is 24.
  if (shape.point && shape.width() > 24) shape.decimals = 24 - 1 - shape.integerPositions;
  // Only 24 integer positions with a point get here, as the cut above then gives -1 decimals. With
  // 23 positions the point still fits.
  if (shape.decimals < 0) {
    shape.decimals = 0;
    shape.integerPositions = 23;
  }
  // A field without any "#" would be no number field, so it gets one integer position.
  if (shape.integerPositions + shape.decimals == 0) shape.integerPositions = 1;
  return shape;
}

// A rounded value as the layout needs it.
struct Rounded {
  bool negative = false;
  std::string integer;   // no leading zeros, empty below 1
  std::string fraction;  // exactly the decimals
};

// Adds one to the last kept digit, going from back to front: each 9 becomes 0 and passes the carry
// on, from the decimals into the integer digits.
void CarryInto(Rounded& rounded) {
  for (std::size_t i = rounded.fraction.size(); i-- > 0;) {
    if (rounded.fraction[i] != '9') {
      ++rounded.fraction[i];
      return;
    }
    rounded.fraction[i] = '0';
  }
  for (std::size_t i = rounded.integer.size(); i-- > 0;) {
    if (rounded.integer[i] != '9') {
      ++rounded.integer[i];
      return;
    }
    rounded.integer[i] = '0';
  }
  // Every digit was a 9 here, so the number grows by one place: 9.96 at one decimal goes from "9"
  // and "9" to "10" and "0".
  rounded.integer.insert(rounded.integer.begin(), '1');
}

// Must run after the rounding, because a carry can still give a zero integer part a digit. An
// integer part of "0" becomes empty, so CheckField counts no position for it.
void Settle(Rounded& rounded) {
  std::size_t first = rounded.integer.find_first_not_of('0');
  rounded.integer = first == std::string::npos ? std::string() : rounded.integer.substr(first);
  if (rounded.integer.empty() && rounded.fraction.find_first_not_of('0') == std::string::npos)
    rounded.negative = false;  // a value that rounds to zero has no sign
}

// Needs a finite value, since the text is split at its decimal point. The sign is kept apart and
// the digits are those of the magnitude, so rounding up moves away from zero on both sides.
Rounded RoundDouble(double value, int decimals) {
  // Every finite double is written out exactly within 1100 places.
  static char text[1500];
  std::snprintf(text, sizeof text, "%.1100f", std::fabs(value));
  std::string_view written(text);
  std::size_t dot = written.find('.');
  Rounded rounded;
  rounded.negative = std::signbit(value);
  rounded.integer = std::string(written.substr(0, dot));
  rounded.fraction = std::string(written.substr(dot + 1, static_cast<std::size_t>(decimals)));
  // The first dropped digit decides alone because the expansion is exact. At two decimals 0.125
  // becomes 0.13, while 1.005 is stored slightly below that value, has a 4 there and stays 1.00.
  if (written[dot + 1 + static_cast<std::size_t>(decimals)] >= '5') CarryInto(rounded);
  Settle(rounded);
  return rounded;
}

Rounded RoundInteger(std::int64_t value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  std::string_view written(text);
  Rounded rounded;
  rounded.negative = value < 0;
  // The minus is cut from the text instead of negating the value, which would overflow for the
  // smallest 64-bit integer.
  if (rounded.negative) written.remove_prefix(1);
  rounded.integer = std::string(written);
  rounded.fraction = std::string(static_cast<std::size_t>(decimals), '0');
  Settle(rounded);
  return rounded;
}

// Compares a laid out field with the independently rounded value. The sign takes up an integer
// position, so -12 needs three of them.
void CheckField(const std::string& field, const Rounded& rounded, const Shape& shape) {
  int needed = static_cast<int>(rounded.integer.size()) + (rounded.negative ? 1 : 0);
  std::string sign = rounded.negative ? "-" : "";
  std::string decimals = shape.point ? "." + rounded.fraction : "";
  if (needed <= shape.integerPositions) {
    Require(static_cast<int>(field.size()) == shape.width(), "a fitting value fills its field");
    Require(field.empty() || field.front() != '%', "a fitting value marked as too wide");
    int blanks = shape.integerPositions - needed;
    std::string digits = rounded.integer;
    // A value below 1 shows a "0" only where a position is free for it: 0.5 in "#.#" is "0.5", but
    // -0.5 there is "-.5", as the sign has taken the only position.
    if (digits.empty() && blanks >= 1) {
      --blanks;
      digits = "0";
    }
    Require(field == std::string(static_cast<std::size_t>(blanks), ' ') + sign + digits + decimals,
            "a fitting value laid out");
    return;
  }
  Require(!field.empty() && field.front() == '%', "an overflow starts with %");
  // Up to four positions too many are checked in full: 12345 in a single "#" must give "%12345".
  // From five on, only the leading "%" is required.
  if (needed - shape.integerPositions > 4) return;  // the exponent form is the implementer's
  if (rounded.integer.empty()) {
    // A negative value below 1 in a field without integer positions: whether its
    // integer part shows as "0" is not settled.
    Require(field == "%" + sign + decimals || field == "%" + sign + "0" + decimals,
            "an overflow below 1 written in full");
    return;
  }
  Require(field == "%" + sign + rounded.integer + decimals, "an overflow written in full");
}

void CheckFreeForm(std::int64_t value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  std::string expected = value < 0 ? std::string(digits) + " " : " " + std::string(digits) + " ";
  Require(tolv::FreeFormNumber(value) == expected, "free form: sign position, digits, blank");
}

// Writes the shape back as template text, so 2 integer positions and 1 decimal give "v=##.# sec".
std::string TemplateOf(const Shape& shape) {
  std::string layout = "v=" + std::string(static_cast<std::size_t>(shape.integerPositions), '#');
  if (shape.point) layout += "." + std::string(static_cast<std::size_t>(shape.decimals), '#');
  return layout + " sec";
}

// The same field through a print call: the template's literals around it.
void CheckPrinted(const Shape& shape, const std::string& field, std::int64_t integer,
                  const float* single) {
  tolv::FormatTemplate layout(TemplateOf(shape));
  tolv::fuzz::MemoryChannel channel;
  tolv::TemplatePrint call(channel, layout);
  // A given single takes precedence and the integer is then ignored. The expected field was made
  // from the single widened to double, so both ways of formatting must agree.
  if (single != nullptr)
    call.Single(*single, tolv::Ending::kEndLine);
  else
    call.Integer(integer, tolv::Ending::kEndLine);
  Require(channel.bytes() == "v=" + field + " sec\r\n", "number field in its template");
}

}  // namespace

// Runs up to 16 rounds, each with its own shape, kind and value. The input is tested for its end
// only between rounds; a round cut short goes on with zeros.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolv::fuzz::ByteReader input(data, size);
  for (int round = 0; round < 16 && !input.empty(); ++round) {
    Shape shape = ShapeOf(input);
    std::uint8_t kind = input.Byte();
    std::int64_t integer = 0;
    double real = 0;
    bool isInteger = false;
    bool isSingle = false;
    float single = 0;
    switch (kind % 7) {
      case 0:
        integer = input.Int64();
        isInteger = true;
        break;
      case 1:
        integer = static_cast<std::int16_t>(input.Bits(2));
        isInteger = true;
        break;
      case 2:
        integer = static_cast<std::int32_t>(input.Bits(4));
        isInteger = true;
        break;
      case 3:
        // Any bit pattern is taken, so infinities, NaNs and subnormal values occur too.
        real = input.Double();
        break;
      case 4:
        single = input.Single();
        isSingle = true;
        break;
      case 5: {
        // Decimal values close to the rounding boundaries: n / 10^k.
        auto n = static_cast<std::int32_t>(input.Bits(4));
        real = static_cast<double>(n) / std::pow(10.0, input.Byte() % 12);
        break;
      }
      case 6: {
        auto n = static_cast<std::int32_t>(input.Bits(4));
        single = static_cast<float>(static_cast<double>(n) / std::pow(10.0, input.Byte() % 9));
        isSingle = true;
        break;
      }
    }

    // ShapeOf keeps each field within 24 characters and gives it a "#", so no failure thrown in
    // here is acceptable.
    try {
      if (isInteger) {
        CheckFreeForm(integer);
        std::string field =
            tolv::FormatNumberField(integer, shape.integerPositions, shape.decimals, shape.point);
        CheckField(field, RoundInteger(integer, shape.decimals), shape);
        CheckPrinted(shape, field, integer, nullptr);
        continue;
      }
      // Widening a float to double is exact, so RoundDouble sees the very value of the single.
      if (isSingle) real = static_cast<double>(single);
      std::string field =
          tolv::FormatNumberField(real, shape.integerPositions, shape.decimals, shape.point);
      if (std::isfinite(real))
        CheckField(field, RoundDouble(real, shape.decimals), shape);
      else
        Require(static_cast<int>(field.size()) == shape.width() || field.front() == '%',
                "a value that is no number still fills its field");
      if (isSingle) CheckPrinted(shape, field, 0, &single);
    } catch (const tolv::Failure&) {
      Require(false, "a field of at most 24 characters refused");
    }
  }
  return 0;
}
