#include "areas/QUICKSTR/sort_range.h"

#include <algorithm>
#include <cstdint>

namespace tolv {

namespace {

// A string's first eight bytes as one number whose order is theirs, NULs after the
// end of a shorter string.
std::uint64_t PrefixOf(const std::string& text) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i)
    prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return prefix;
}

}  // namespace

void SortRange(std::vector<std::string>& slots, std::size_t low, std::size_t high) {
  if (high <= low || high >= slots.size()) return;
  // Byte order, as char_traits<char> compares: bytes as unsigned values. Equal strings
  // are identical, so an unstable sort gives the one result there is. Two strings are
  // ordered by their first eight bytes as numbers where those differ, which never
  // contradicts their order (a shorter string's NULs stand where it ends), and as
  // whole strings where they are equal. Each string is moved once.
  const auto first = slots.begin() + static_cast<std::ptrdiff_t>(low);
  const auto last = first + static_cast<std::ptrdiff_t>(high - low + 1);
  // A table found in order, as a directory's names are, is left as it is.
  if (std::is_sorted(first, last)) return;
  struct Key {
    std::uint64_t prefix;
    std::uint32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it)
    keys.push_back({PrefixOf(*it), static_cast<std::uint32_t>(it - first)});
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return first[a.index] < first[b.index];
  });
  std::vector<std::string> sorted;
  sorted.reserve(keys.size());
  for (const Key& key : keys) sorted.push_back(std::move(first[key.index]));
  std::move(sorted.begin(), sorted.end(), first);
}

}  // namespace tolv
