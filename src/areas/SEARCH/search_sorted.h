#pragma once

#include <cstddef>
#include <string_view>

#include "areas/name_table.h"

namespace tolv {

/// Binary search in slots 1 to count, which are in ascending byte order: a slot whose
/// string equals the key, or 0 when none does.
std::size_t SearchSorted(const NameTable& table, std::size_t count, std::string_view key);

}  // namespace tolv
