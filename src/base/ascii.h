// Upper-casing as the program does it everywhere: only the letters a to z change.
#pragma once

#include <string>
#include <string_view>

namespace tolv {

constexpr char UpperCaseByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The bytes a to z upper-cased; every other byte unchanged.
inline std::string UpperCaseAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCaseByte(c);
  return upper;
}

/// True when the text, upper-cased, is `upper`.
constexpr bool EqualsUpperCased(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (UpperCaseByte(text[i]) != upper[i]) return false;
  return true;
}

}  // namespace tolv
