/*
 * Checks the two DOS path functions against tables of literal cases, printing the input of a row
 * that fails. IsAcceptableFileName judges a whole name or path, while SplitDosPath yields an
 * absolute flag and a list of components. Splitting doesn't judge: "1:\X" splits into "1:" and
 * "X", though "1:X" is refused as a name.
 */
#include "DOSKIT/dos_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolv {
namespace {

// A colon passes only as the second character after a letter: "c:files.bbs" is accepted, "1:X",
// "CD:X" and "C:\X:Y" are not.
TEST(DosPaths, AcceptableFileNames) {
  const struct {
    // A std::string with a given length, so that the NUL in "X\0Y" reaches the function.
    std::string name;
    bool acceptable;
  } cases[] = {
      {"FILES.BBS", true},
      {"C:\\BBS\\UP\\FILES.BBS", true},
      {"c:files.bbs", true},
      {"/home/bbs/up/files.bbs", true},
      {"..\\UP\\FILES.BBS", true},
      {"Release notes 2026.txt", true},
      {"~!@#$%^&()_-{}'`.TXT", true},
      {"\xC3\x84RGER.TXT", true},
      {"X\x7F", true},  // only bytes below 32 are control bytes here
      {"", false},
      {"X\x01", false},
      {"X\x1F", false},
      {std::string("X\0Y", 3), false},
      {"A\tB", false},
      {"A\"B", false},
      {"A+B", false},
      {"A,B", false},
      {"A;B", false},
      {"A<B", false},
      {"A=B", false},
      {"A>B", false},
      {"A[B", false},
      {"A]B", false},
      {"A|B", false},
      {"*.*", false},
      {"FILE?.TXT", false},
      {"FILE:X", false},
      {"C:\\X:Y", false},
      {"C::X", false},
      {":X", false},
      {"1:X", false},
      {"CD:X", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.acceptable, IsAcceptableFileName(c.name)) << c.name;
}

TEST(DosPaths, SplitDropsTheDriveAndTakesBothSeparators) {
  const struct {
    const char* path;
    bool absolute;
    // Repeated and trailing separators add no empty component; "." and ".." are kept unresolved.
    std::vector<std::string> components;
  } cases[] = {
      {"C:\\BBS\\UP\\", true, {"BBS", "UP"}},
      {"c:/bbs/up", true, {"bbs", "up"}},
      {"C:/BBS\\up/", true, {"BBS", "up"}},
      {"\\BBS\\\\UP\\", true, {"BBS", "UP"}},
      {"/", true, {}},
      {"C:\\", true, {}},
      {"C:UP\\", false, {"UP"}},
      {"UP\\", false, {"UP"}},
      {"UP", false, {"UP"}},
      {"C:", false, {}},
      {"", false, {}},
      {"..\\UP\\.\\X", false, {"..", "UP", ".", "X"}},
      {"Release notes\\2026", false, {"Release notes", "2026"}},
      {"1:\\X", false, {"1:", "X"}},  // a digit is no drive
  };
  for (const auto& c : cases) {
    DosPath split = SplitDosPath(c.path);
    EXPECT_EQ(c.absolute, split.absolute) << c.path;
    EXPECT_EQ(c.components, split.components) << c.path;
  }
}

}  // namespace
}  // namespace tolv
