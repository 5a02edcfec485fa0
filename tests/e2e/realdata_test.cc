// FILES.BBS files from real boards, run through tolv as they are: whatever they hold,
// every entry is listed as found or as missing, and a rewrite gives back the same
// lines in the same order, each ending in CR LF, or in LF in a Unix text file. Under
// LONGNAMES the long names are found and listed whole, and "/U" adds no file that an
// entry names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMissing = "<missing> ";
constexpr std::string_view kPlacedSize = "     123 ";

// The lines of a FILES.BBS as the reading rules give them: nothing after the first
// Ctrl-Z, NUL bytes dropped, each of CR LF, LF CR, CR and LF ending one line.
std::vector<std::string> LinesOf(std::string bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t stop = bytes.find_first_of("\r\n", start);
    if (stop == std::string::npos) stop = bytes.size();
    lines.push_back(bytes.substr(start, stop - start));
    start = stop + 1;
    if (stop < bytes.size() && start < bytes.size() &&
        (bytes[start] == '\r' || bytes[start] == '\n') && bytes[start] != bytes[stop])
      ++start;
  }
  return lines;
}

// A Unix text file: an LF and no CR before the first Ctrl-Z.
bool IsUnixText(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  return text.find('\n') != std::string::npos && text.find('\r') == std::string::npos;
}

// expected.txt: "<what> <count>" per line, counted from the FILES.BBS text itself.
std::map<std::string, std::size_t> Expected(const fs::path& folder) {
  std::map<std::string, std::size_t> counts;
  std::istringstream text(ReadBytes(folder / "expected.txt"));
  std::string what;
  std::size_t count = 0;
  while (text >> what >> count) counts[what] = count;
  return counts;
}

std::vector<std::string> RealDataFolders() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TOLV_REALDATA_DIR))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Places the area: its FILES.BBS, and 123 bytes under each name of the lists.
void PlaceArea(const fs::path& folder, const fs::path& work, const std::string& original,
               const std::vector<std::string>& lists) {
  WriteBytes(work / "AREA" / "FILES.BBS", original);
  for (const std::string& list : lists) {
    if (!fs::exists(folder / list)) continue;
    for (const std::string& name : LinesOf(ReadBytes(folder / list)))
      WriteBytes(work / "AREA" / name, std::string(123, 'x'));
  }
}

// A run with /M/W: every entry is listed as found or as missing, and the rewrite gives
// back the same lines. Under LONGNAMES a name longer than the 12-character field stands
// whole on its own line, and the size or the MISSING text follows on the next one.
void ListAndRewrite(const std::string& folderName, bool longNames) {
  const fs::path folder = fs::path(TOLV_REALDATA_DIR) / folderName;
  const std::string original = ReadBytes(folder / "FILES.BBS");
  const std::vector<std::string> lines = LinesOf(original);
  std::map<std::string, std::size_t> expected = Expected(folder);
  ASSERT_EQ(expected["lines"], lines.size());

  TempDir work;
  PlaceArea(folder, work.path(), original,
            longNames ? std::vector<std::string>{"present.txt", "present-long.txt"}
                      : std::vector<std::string>{"present.txt"});
  WriteBytes(work.path() / "TOLV.CFG",
             std::string("AVAIL,ALL.TXT\r\nNODATE\r\n") + (longNames ? "LONGNAMES\r\n" : "") +
                 "MISSING,\"" + std::string(kMissing) + "\"\r\nAREA,Real,AREA\\,/M/W\r\n");

  TolvRun run;
  run.directory = work.path();
  TolvResult result = RunTolv(run);
  ASSERT_EQ(0, result.status) << result.console;

  // The listing: three opening lines, then for each FILES.BBS line the line itself for
  // text, the name field and a size or the MISSING text for an entry.
  std::vector<std::string> listing = LinesOf(ReadBytes(work.path() / "ALL.TXT"));
  const std::size_t wide = longNames ? expected["long-wide"] : 0;
  ASSERT_EQ(lines.size() + 3 + wide, listing.size());
  char ownSize[16];
  std::snprintf(ownSize, sizeof ownSize, "%8zu ", original.size());
  auto isListed = [&](const std::string& after, bool& isMissing) {
    isMissing = after.starts_with(kMissing);
    return isMissing || after.starts_with(kPlacedSize) || after.starts_with(ownSize);
  };
  std::size_t found = 0;
  std::size_t missing = 0;
  std::size_t wideSeen = 0;
  std::size_t at = 3;
  for (std::size_t i = 0; i < lines.size(); ++i, ++at) {
    const std::string& line = lines[i];
    const std::string name = line.substr(0, line.find(' '));
    const std::string& listed = listing[at];
    bool isMissing = false;
    if (longNames && name.size() > 12 && listed == name && at + 1 < listing.size() &&
        listing[at + 1].starts_with(std::string(13, ' ')) &&
        isListed(listing[at + 1].substr(13), isMissing)) {
      ++wideSeen;
      ++at;
      (isMissing ? missing : found) += 1;
      continue;
    }
    const std::string after = listed.size() > 13 ? listed.substr(13) : std::string();
    if (!isListed(after, isMissing)) {
      EXPECT_EQ(line, listed) << "line " << i + 1;
      continue;
    }
    (isMissing ? missing : found) += 1;
    std::string field = name.substr(0, 12);
    field.resize(12, ' ');
    EXPECT_EQ(field + " ", listed.substr(0, 13)) << "line " << i + 1;
  }
  EXPECT_EQ(wide, wideSeen);
  EXPECT_EQ(expected["entries"], found + missing);
  EXPECT_EQ(expected[longNames ? "long-found" : "found"], found);

  // The rewrite: the same lines in the same order, each with CR LF, or with LF in a
  // Unix text file.
  const char* lineEnd = IsUnixText(original) ? "\n" : "\r\n";
  std::string rewritten;
  for (const std::string& line : lines) rewritten += line + lineEnd;
  EXPECT_EQ(rewritten, ReadBytes(work.path() / "AREA" / "FILES.BBS"));
}

class RealData : public ::testing::TestWithParam<std::string> {};

TEST_P(RealData, EveryEntryListedAndRewrittenLineForLine) { ListAndRewrite(GetParam(), false); }

TEST_P(RealData, UnderLongNamesLongNamesFoundAndShownWhole) { ListAndRewrite(GetParam(), true); }

// Every file placed is named by an entry, in its own spelling or another letter case:
// under LONGNAMES "/U" adds none of them, only FILES.BBS itself where no entry names it.
TEST_P(RealData, UnderLongNamesUpdateAddsNoListedFile) {
  const fs::path folder = fs::path(TOLV_REALDATA_DIR) / GetParam();
  const std::string original = ReadBytes(folder / "FILES.BBS");
  std::map<std::string, std::size_t> expected = Expected(folder);
  TempDir work;
  PlaceArea(folder, work.path(), original, {"present.txt", "present-long.txt"});
  WriteBytes(work.path() / "TOLV.CFG",
             "LONGNAMES\r\nUPDATE,Added by the test\r\nAREA,Real,AREA\\,/U\r\n");
  TolvRun run;
  run.directory = work.path();
  TolvResult result = RunTolv(run);
  ASSERT_EQ(0, result.status) << result.console;
  EXPECT_EQ("", result.errors);

  std::vector<std::string> before = LinesOf(original);
  std::vector<std::string> after = LinesOf(ReadBytes(work.path() / "AREA" / "FILES.BBS"));
  if (expected["long-added"] == 1) before.push_back("FILES.BBS Added by the test");
  EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(Files, RealData, ::testing::ValuesIn(RealDataFolders()),
                         [](const auto& test) {
                           std::string name = test.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace tolv::testing
