/*
 * Bisects a sorted table by whole-string comparison; among equal slots it returns whichever it
 * meets first.
 */
#include "areas/SEARCH/search_sorted.h"

namespace tolv {

std::size_t SearchSorted(const std::vector<std::string>& slots, std::size_t count,
                         std::string_view key) {
  // From 1, mid - 1 cannot wrap below zero.
  std::size_t lo = 1;
  std::size_t hi = count;
  while (lo <= hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    int order = key.compare(slots[mid]);
    if (order == 0) return mid;
    if (order > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

}  // namespace tolv
