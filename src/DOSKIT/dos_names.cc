/*
 * Brings names into 8.3 form and matches them against wildcard patterns. Patterns and names go
 * through the same ParseDosPattern, so both become upper-case 11-byte images and matching is a
 * comparison position by position. DosAlias instead filters and hashes a real name. Apart from
 * constant tables everything is local to a call, so the functions may be called in any order.
 */
#include "DOSKIT/dos_names.h"

#include <cstdint>
#include <string_view>

namespace tolv {
namespace {

constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";

// IsDosNameByte of every byte, worked out once.
constexpr std::array<bool, 256> kNameBytes = [] {
  std::array<bool, 256> table{};
  // Bytes 0 to 32 stay false, which refuses control bytes and the blank; 127 and above are
  // accepted.
  for (int byte = 33; byte < 256; ++byte)
    table[byte] = kForbidden.find(static_cast<char>(byte)) == std::string_view::npos;
  return table;
}();

std::string_view Sanitized(std::string_view part, std::size_t limit, std::string& out) {
  out.clear();
  for (unsigned char byte : part) {
    if (out.size() == limit) break;
    // A skipped byte does not count towards the limit: "a b+cd" with limit 3 gives "ABC".
    if (!IsDosNameByte(byte)) continue;
    out.push_back(UpperCaseByte(static_cast<char>(byte)));
  }
  return out;
}

// FNV-1a: fixed forever, since the aliases it makes may be written into FILES.BBS.
std::uint32_t Fnv1a(std::string_view bytes, std::uint32_t hash = 2166136261u) {
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return hash;
}

void FillPart(std::string_view part, char* image, std::size_t width, DosPattern& pattern) {
  std::size_t position = 0;
  for (char c : part) {
    if (position == width) break;
    if (c == '*') {
      pattern.hasWildcards = true;
      while (position < width) image[position++] = '?';
      break;
    }
    if (c == '?') pattern.hasWildcards = true;
    image[position++] = UpperCaseByte(c);
  }
}

}  // namespace

bool IsDosNameByte(unsigned char byte) { return kNameBytes[byte]; }

bool IsValidDosName(std::string_view name) {
  // Splitting at the first dot leaves a second one in the extension, where the byte check refuses
  // it, as in "A.B.C".
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
  for (unsigned char byte : base)
    if (!IsDosNameByte(byte)) return false;
  for (unsigned char byte : extension)
    if (!IsDosNameByte(byte)) return false;
  return true;
}

std::string DosAlias(std::string_view realName, int attempt) {
  auto dot = realName.rfind('.');
  // A leading dot that is the only one starts no extension: ".profile" is all base and its alias
  // begins "PRO~".
  if (dot == 0) dot = std::string_view::npos;
  std::string_view base = realName.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : realName.substr(dot + 1);

  std::uint32_t hash = Fnv1a(realName);
  // The zero byte keeps the attempt number apart from the name, so attempt 1 of "A" does not hash
  // the same bytes as the name "A1".
  if (attempt > 0) hash = Fnv1a(std::to_string(attempt), Fnv1a(std::string_view("\0", 1), hash));

  std::string scratch;
  std::string alias(Sanitized(base, 3, scratch));
  alias.push_back('~');
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The remainder always fits four base-36 digits, written from the last to the first: 37 gives
  // "0011".
  std::uint32_t value = hash % (36u * 36u * 36u * 36u);
  char digits[4];
  for (int i = 3; i >= 0; --i) {
    digits[i] = kDigits[value % 36];
    value /= 36;
  }
  alias.append(digits, 4);
  Sanitized(extension, 3, scratch);
  if (!scratch.empty()) alias += "." + scratch;
  return alias;
}

DosPattern ParseDosPattern(std::string_view pattern) {
  DosPattern parsed;
  parsed.image.fill(' ');
  auto dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) parsed.usable = false;
  FillPart(base, parsed.image.data(), 8, parsed);
  FillPart(extension, parsed.image.data() + 8, 3, parsed);
  return parsed;
}

bool MatchesDosPattern(const DosPattern& pattern, std::string_view dosName) {
  return MatchesDosImage(pattern, ParseDosPattern(dosName).image);
}

bool MatchesDosImage(const DosPattern& pattern, const std::array<char, 11>& image) {
  if (!pattern.usable) return false;
  // Blanks in the pattern must meet blanks in the name: "A?" matches "A" and "AB" but not "ABC".
  for (std::size_t i = 0; i < 11; ++i)
    if (pattern.image[i] != '?' && pattern.image[i] != image[i]) return false;
  return true;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view dosName) {
  return MatchesDosPattern(ParseDosPattern(pattern), dosName);
}

}  // namespace tolv
