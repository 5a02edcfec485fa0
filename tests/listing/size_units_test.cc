#include "listing/size_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tolv {
namespace {

constexpr std::int64_t kTebibyte = 1024LL * 1024 * 1024 * 1024;

TEST(SizeUnits, FirstUnitBelow1024RoundedUpToTenths) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {1, "0.1K"},
      {1024, "1.0K"},
      {1025, "1.1K"},                 // 1.0009 K, rounded up
      {1048473, "1023.9K"},           // 1023.8994 K
      {1048474, "1.0M"},              // 1023.9004 K rounds up to 1024.0 K
      {1048525, "1.0M"},              // 1023.95 K
      {1048576, "1.0M"},              // 1024 K exactly
      {100000000, "95.4M"},           // 95.367 M
      {734003200, "700.0M"},          // 700 M exactly
      {1073636966, "1023.9M"},        // 1023.899999 M
      {1073636967, "1.0G"},           // 1023.900001 M rounds up to 1024.0 M
      {1073689396, "1.0G"},           // 1023.95 M
      {1073741824, "1.0G"},           // 1024 M
      {5 * kTebibyte, "5.0T"},        // 5 TB
      {5 * kTebibyte + 1, "5.1T"},    // never shown smaller than it is
      {1024 * kTebibyte, "1024.0T"},  // T is the last unit
      // 99999.9 T is the most that keeps its tenth in 8 characters.
      {999999 * kTebibyte / 10, "99999.9T"},
      {999999 * kTebibyte / 10 + 1, "100000T"},
      {std::numeric_limits<std::int64_t>::max(), "8388608T"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, SizeWithUnit(c.bytes)) << c.bytes;
}

TEST(SizeUnits, ColumnKeepsDigitsThatFitAndNeverOverflows) {
  const struct {
    std::int64_t bytes;
    const char* column;
  } cases[] = {
      {0, "       0 "},
      {786, "     786 "},
      {1048525, " 1048525 "},  // fits: no unit
      {99999999, "99999999 "},
      {100000000, "   95.4M "},
      {5 * kTebibyte, "    5.0T "},
      {std::numeric_limits<std::int64_t>::max(), "8388608T "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.column, SizeColumnText(c.bytes)) << c.bytes;
}

}  // namespace
}  // namespace tolv
