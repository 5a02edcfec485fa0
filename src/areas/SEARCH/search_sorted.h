#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolv {

/// Binary search in slots 1 to count of a table of strings, which are in ascending
/// byte order: a slot whose string equals the key, or 0 when none does.
std::size_t SearchSorted(const std::vector<std::string>& slots, std::size_t count,
                         std::string_view key);

}  // namespace tolv
