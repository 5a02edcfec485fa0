// DOS path text as configurations written on DOS hold it, taken apart for Linux:
// both separators, a leading drive dropped. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolv {

/// False for a name DOS would refuse ("Bad file name"): empty, a control byte, any of
/// " + , ; < = > [ ] |, a wildcard, or a colon anywhere but after a leading drive letter.
bool IsAcceptableFileName(std::string_view name);
/// The position of the first byte that makes a name refused, npos when there is none.
std::size_t RefusedByteAt(std::string_view name);

/// True for "\" and "/".
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

/// A DOS path without its drive: "C:\BBS\UP\" is absolute with the components BBS and
/// UP; "C:UP\" and "UP\" are relative; "C:" alone is the current directory. Empty
/// components (doubled separators) are dropped.
struct DosPath {
  bool absolute = false;
  std::vector<std::string> components;
};
DosPath SplitDosPath(std::string_view path);

/// The directory part of a path: up to and including its last separator that is not
/// its final byte ("C:\FILES\UP\" and "C:\FILES\X.ZIP" both give "C:\FILES\"), or
/// the drive of a path without one ("C:X.ZIP" gives "C:"), or nothing. Ends the run
/// with "Illegal function call" for an empty path.
std::string_view DirectoryPart(std::string_view path);

}  // namespace tolv
