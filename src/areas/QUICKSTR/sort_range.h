#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tolv {

/// Sorts slots low to high of a table of strings, both included, into ascending byte
/// order: bytes compared as unsigned values, a proper prefix first, no case folding.
/// A range whose high is below its low, or that reaches past the table, is left
/// alone. Needs O(log n) stack whatever the order of the strings.
void SortRange(std::vector<std::string>& slots, std::size_t low, std::size_t high);

}  // namespace tolv
