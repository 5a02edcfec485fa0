// DOS file name rules, as pure functions: 8.3 names, aliases for the names that are
// not 8.3, and the wildcard patterns of the DOS directory search.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace tolv {

/// True for a byte that may stand in the base or the extension of an 8.3 name:
/// not a blank, a control byte, or any of " * + , . / : ; < = > ? [ \ ] |
bool IsDosNameByte(unsigned char byte);

/// True when the name is a valid 8.3 name: a base of 1 to 8 name bytes, optionally a
/// "." and an extension of 1 to 3 name bytes. Letter case is not looked at.
bool IsValidDosName(std::string_view name);

/// The alias of a real name that cannot serve as its own DOS name: up to three name
/// bytes of the base, "~", four base-36 digits of a hash of the whole real name, and
/// up to three name bytes of the last extension, all upper case ("Release notes
/// 2026.txt" gives "REL~" + 4 digits + ".TXT"). `attempt` picks the next candidate
/// when an earlier one is already taken in the directory; attempt 0 is the first.
std::string DosAlias(std::string_view realName, int attempt);

/// The 11-byte image of a DOS name or pattern: base and extension blank-padded to 8
/// and 3 positions, upper-cased. A "*" fills the rest of its part with "?" and what
/// follows it in that part is ignored; a part longer than 8 or 3 is cut.
struct DosPattern {
  std::array<char, 11> image{};
  bool hasWildcards = false;
  bool usable = true;  // false when the extension holds a further "."
};
DosPattern ParseDosPattern(std::string_view pattern);

/// True when the pattern matches the DOS name by the DOS rules: "?" matches any byte,
/// the padding blank included; letter case is ignored.
bool MatchesDosPattern(const DosPattern& pattern, std::string_view dosName);
/// The same against the 11-byte image of a DOS name (ParseDosPattern of it).
bool MatchesDosImage(const DosPattern& pattern, const std::array<char, 11>& image);
bool MatchesDosPattern(std::string_view pattern, std::string_view dosName);

}  // namespace tolv
