/*
 * Turns byte counts into the text of the size column, trying the units from K upwards and rounding
 * up in integer arithmetic.
 */
#include "listing/size_units.h"

namespace tolv {
namespace {

constexpr std::int64_t kLargestDigits = 99'999'999;
constexpr std::size_t kColumnWidth = 8;

// bytes / unit rounded up, times `scale`, without overflow for any 64-bit size.
std::int64_t ScaledUp(std::int64_t bytes, std::int64_t unit, std::int64_t scale) {
  // Quotient and remainder are scaled apart because bytes * 10 could pass 64 bits; the remainder
  // is below the unit, so its product stays small.
  std::int64_t whole = bytes / unit * scale;
  std::int64_t part = bytes % unit * scale;
  return whole + part / unit + (part % unit != 0 ? 1 : 0);
}

}  // namespace

std::string SizeWithUnit(std::int64_t bytes) {
  constexpr char kLetters[] = {'K', 'M', 'G', 'T'};
  std::int64_t unit = 1;
  for (char letter : kLetters) {
    unit *= 1024;
    std::int64_t tenths = ScaledUp(bytes, unit, 10);
    // 10240 tenths are 1024.0 of the unit. So 1048575 bytes, which round up to 1024.0K, move on
    // and become "1.0M".
    if (tenths >= 10240 && letter != 'T') continue;
    std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + letter;
    if (text.size() > kColumnWidth) text = std::to_string(ScaledUp(bytes, unit, 1)) + letter;
    return text;
  }
  return {};
}

std::string SizeColumnText(std::int64_t bytes) {
  std::string text = bytes <= kLargestDigits ? std::to_string(bytes) : SizeWithUnit(bytes);
  if (text.size() < kColumnWidth) text.insert(0, kColumnWidth - text.size(), ' ');
  return text + " ";
}

}  // namespace tolv
