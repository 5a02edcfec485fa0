// The program's version, set in one place: the project version of the build.
#pragma once

#include <string_view>

#ifndef TOLV_VERSION
#error "the build defines TOLV_VERSION, the project version (for example 90.04.24)"
#endif

namespace tolv {

inline constexpr std::string_view kVersion = TOLV_VERSION;
static_assert(kVersion.size() == 8 && kVersion[2] == '.' && kVersion[5] == '.',
              "the version has the form YY.MM.DD");

/// The program's banner, on the console and as the second line of every listing.
inline constexpr std::string_view kBannerLine = "TOLV " TOLV_VERSION "; File area listing utility";

namespace detail {
struct ModuleText {
  char text[9];
};
constexpr ModuleText MainModuleOf(std::string_view version) {
  return ModuleText{{'T', 'O', 'L', 'V', version[3], version[4], version[6], version[7], '\0'}};
}
inline constexpr ModuleText kMainModule = MainModuleOf(kVersion);
}  // namespace detail

/// The main module's name in failure reports: "TOLV", then the month and day of the
/// version ("TOLV0424").
inline constexpr std::string_view kMainModule(detail::kMainModule.text, 8);

}  // namespace tolv
