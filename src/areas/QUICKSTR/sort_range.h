#pragma once

#include <cstddef>

#include "areas/name_table.h"

namespace tolv {

/// Sorts slots low to high, both included, into ascending byte order: bytes compared
/// as unsigned values, a proper prefix first, no case folding. A range whose high is
/// below its low is left alone. Needs O(log n) stack whatever the order of the names.
void SortRange(NameTable& table, std::size_t low, std::size_t high);

}  // namespace tolv
