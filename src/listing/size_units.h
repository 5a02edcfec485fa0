// Sizes in the listings under SIZEUNITS: a size too large for the size column is shown
// with a unit in the same eight characters.
#pragma once

#include <cstdint>
#include <string>

namespace tolv {

/// The size in the largest-fitting unit: of K, M, G and T (1024, 1024^2, ...), the
/// first in which the size, rounded up to tenths, is below 1024, or T. Written as the
/// whole part, a point, the tenth and the unit letter ("95.4M", "1.0M", "5.0T"), or,
/// when that is longer than 8 characters (100000 T and more), as the whole number
/// rounded up and "T". Rounded up, so a file never shows smaller than it is.
std::string SizeWithUnit(std::int64_t bytes);

/// The size column under SIZEUNITS: up to 99999999 the digits, beyond them the size
/// with its unit; right-aligned in 8 characters, then a blank.
std::string SizeColumnText(std::int64_t bytes);

}  // namespace tolv
