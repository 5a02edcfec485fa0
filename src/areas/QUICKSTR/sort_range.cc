#include "areas/QUICKSTR/sort_range.h"

#include <algorithm>

namespace tolv {

void SortRange(std::vector<std::string>& slots, std::size_t low, std::size_t high) {
  if (high <= low || high >= slots.size()) return;
  // std::string orders by char_traits<char>, which compares bytes as unsigned values:
  // the byte order of FILES.BBS. Equal strings are identical, so an unstable sort
  // gives the one result there is.
  auto first = slots.begin() + static_cast<std::ptrdiff_t>(low);
  std::sort(first, first + static_cast<std::ptrdiff_t>(high - low + 1));
}

}  // namespace tolv
