#pragma once

#include <string_view>

namespace tolv {

/// The program's banner, on the console and as the second line of every listing.
inline constexpr std::string_view kBannerLine = "TOLV 90.04.24; File area listing utility";

}  // namespace tolv
