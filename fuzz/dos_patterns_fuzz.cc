// DOS names, patterns and paths on any bytes. The first input byte splits the rest
// into a pattern and a name; every rule is checked against a plain reading of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DOSKIT/dos_names.h"
#include "DOSKIT/dos_paths.h"
#include "base/failure.h"
#include "fuzz_support.h"

namespace {

using tolv::fuzz::Require;

// Compares the name, pattern and path functions with small predicates written out here, and with
// properties that must hold for any bytes, such as matching that ignores case. The input is cut in
// two, and each half serves once as pattern and once as name, so both roles see odd bytes. The
// path checks also take the uncut bytes. The first byte sets the cut and is also the attempt
// number for the aliases.
constexpr std::size_t kLargestInput = 4096;

// Taking the byte as unsigned matters: 0x80 and above count as name bytes, where a signed char
// would be negative and fail the first test. The blank, 32, is refused.
bool IsNameByte(unsigned char byte) {
  return byte > 32 && std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(byte)) ==
                          std::string_view::npos;
}

// True for an empty part, so callers test for emptiness themselves.
bool AllNameBytes(std::string_view part) {
  for (unsigned char byte : part)
    if (!IsNameByte(byte)) return false;
  return true;
}

// Cuts at the first dot. "GAME" and "GAME.ZIP" pass; "GAME." and ".ZIP" fail on an empty part, and
// "A.B.C" fails because the extension "B.C" holds a dot.
bool ValidName(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8 && AllNameBytes(name);
  std::string_view base = name.substr(0, dot);
  std::string_view extension = name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && !extension.empty() && extension.size() <= 3 &&
         AllNameBytes(base) && AllNameBytes(extension);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The length is tested first so that path[1] exists. "C:" alone counts as having a drive.
bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Looser than ValidName: no length limits, and blanks, repeated dots and path separators pass.
bool Acceptable(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 32) return false;
    if (std::string_view("\"+,;<=>[]|*?").find(static_cast<char>(byte)) != std::string_view::npos)
      return false;
    // A colon passes only as the second byte after a letter: "C:A" is accepted, "1:A", "AB:C" and
    // "C:A:B" are not.
    if (byte == ':' && !(i == 1 && HasDrive(name))) return false;
  }
  return true;
}

void CheckPattern(std::string_view pattern, std::string_view name) {
  tolv::DosPattern parsed = tolv::ParseDosPattern(pattern);
  for (char c : parsed.image) Require(!(c >= 'a' && c <= 'z'), "pattern image upper-cased");
  // Tested in one direction only: a pattern that holds * or ? without being reported as having
  // wildcards is not flagged here.
  if (parsed.hasWildcards)
    Require(pattern.find_first_of("*?") != std::string_view::npos, "wildcards from nowhere");
  // Both searches give the same position for one dot and npos for none. "A.B.C" gives 1 and 3, so
  // it must be unusable.
  Require(parsed.usable == (pattern.find('.') == pattern.rfind('.')),
          "only a second dot makes a pattern unusable");

  bool matches = tolv::MatchesDosPattern(parsed, name);
  Require(matches == tolv::MatchesDosPattern(pattern, name), "both forms of matching agree");
  Require(matches == tolv::MatchesDosPattern(tolv::UpperCaseAscii(pattern), name) &&
              matches == tolv::MatchesDosPattern(Lower(pattern), name) &&
              matches == tolv::MatchesDosPattern(pattern, tolv::UpperCaseAscii(name)) &&
              matches == tolv::MatchesDosPattern(pattern, Lower(name)),
          "matching ignores letter case");
  // Demanded for any bytes, even an empty or invalid name; the stricter rules below need a valid
  // one.
  Require(tolv::MatchesDosPattern("*.*", name), "*.* matches every name");
  if (ValidName(name)) {
    Require(tolv::MatchesDosPattern(name, name), "a valid name matches itself");
    // With no dot in the pattern the extension must be empty: "README" matches and "GAME.ZIP" does
    // not.
    Require(tolv::MatchesDosPattern("*", name) == (name.find('.') == std::string_view::npos),
            "* matches only names without extension");
    // A ? also matches a position the name does not fill, so "A" and "A.B" match as well.
    Require(tolv::MatchesDosPattern("????????.???", name), "all-? matches every valid name");
  }
  // A pattern without wildcards inside its 8 and 3 positions matches exactly the names
  // with the same image.
  if (!parsed.hasWildcards && parsed.usable)
    Require(matches == (tolv::ParseDosPattern(name).image == parsed.image),
            "a plain pattern matches its own image");
}

// The name may be any bytes, but its alias must come out valid for attempt 0 and for the number
// given.
void CheckNames(std::string_view name, int attempt) {
  Require(tolv::IsValidDosName(name) == ValidName(name), "8.3 validity");
  for (int a : {0, attempt}) {
    std::string alias = tolv::DosAlias(name, a);
    Require(tolv::IsValidDosName(alias), "an alias is a valid 8.3 name");
    Require(alias == tolv::UpperCaseAscii(alias), "an alias is upper case");
    Require(alias == tolv::DosAlias(name, a), "an alias is deterministic");
    Require(tolv::MatchesDosPattern(alias, alias), "an alias matches itself");
  }
  std::string upper = tolv::UpperCaseAscii(name);
  // Comes before the loop, which indexes upper by the length of name.
  Require(upper.size() == name.size(), "upper-casing keeps the length");
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    Require(upper[i] == expected, "upper-casing changes only a to z");
  }
}

void CheckPaths(std::string_view path) {
  Require(tolv::IsAcceptableFileName(path) == Acceptable(path), "acceptable file names");

  tolv::DosPath split = tolv::SplitDosPath(path);
  // Absolute is judged after the drive: "C:\A" leaves "\A" and is absolute, "C:A" leaves "A" and
  // is not.
  std::string_view rest = HasDrive(path) ? path.substr(2) : path;
  Require(split.absolute == (!rest.empty() && tolv::IsPathSeparator(rest.front())),
          "absolute when a separator follows the drive");
  std::string joined;
  for (const std::string& component : split.components) {
    Require(!component.empty(), "an empty component");
    Require(component.find_first_of("\\/") == std::string::npos, "a separator in a component");
    joined += component;
  }
  std::string expected;
  for (char c : rest)
    if (!tolv::IsPathSeparator(c)) expected.push_back(c);
  // Shows that no byte is lost, added or moved. Repeated separators vanish, since the loop above
  // refuses empty components.
  Require(joined == expected, "the components are the path without its separators");

  try {
    std::string directory(tolv::DirectoryPart(path));
    // An empty path has to throw before this point; the subtraction on the next line relies on a
    // length of at least 1.
    Require(!path.empty(), "the directory part of an empty path");
    // Leaving off the last byte keeps a closing separator from being the one found: "C:\A\B" and
    // "C:\A\B\" both give "C:\A\".
    std::string_view before = path.substr(0, path.size() - 1);
    std::size_t separator = before.find_last_of("\\/");
    std::string_view want =
        separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1);
    // A path without any separator that begins with a drive lies in that drive.
    bool drive = path.size() > 2 && path[1] == ':' &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                 path.find_first_of("\\/") == std::string_view::npos;
    // "C:GAME" gives "C:", while "C:" alone is too short for the drive test and gives an empty
    // part.
    if (drive) want = path.substr(0, 2);
    Require(directory == want, "the directory part up to the last inner separator");
  } catch (const tolv::Failure& failure) {
    // An empty path is the only one that may be refused.
    Require(path.empty(), "DirectoryPart refused a path");
    Require(failure.number() == tolv::FailureNumber::kIllegalFunctionCall,
            "an empty path is Illegal function call");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  tolv::fuzz::ByteReader input(data, size);
  std::uint8_t split = input.Byte();
  std::string_view rest = input.Rest();
  // The 1 added lets the cut fall at the very end, leaving the name empty: 4 bytes and a split of
  // 7 give 7 % 5 = 2. One byte cannot cut beyond position 255, so longer patterns come only from
  // the swapped call below.
  std::size_t cut = rest.empty() ? 0 : split % (rest.size() + 1);
  std::string_view pattern = rest.substr(0, cut);
  std::string_view name = rest.substr(cut);

  CheckPattern(pattern, name);
  CheckPattern(name, pattern);
  CheckNames(name, split);
  CheckNames(pattern, split);
  CheckPaths(rest);
  CheckPaths(pattern);
  CheckPaths(name);
  return 0;
}
