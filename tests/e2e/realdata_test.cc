// FILES.BBS files from real boards, run through tolv as they are: whatever they hold,
// every entry is listed as found or as missing, and a rewrite gives back the same
// lines in the same order, each ending in CR LF.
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
// Ctrl-Z, NUL bytes dropped, lines ending at CR LF, or at LF in a file without any CR.
std::vector<std::string> LinesOf(std::string bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
  const std::string end = bytes.find('\r') == std::string::npos ? "\n" : "\r\n";
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t stop = bytes.find(end, start);
    if (stop == std::string::npos) stop = bytes.size();
    lines.push_back(bytes.substr(start, stop - start));
    start = stop + end.size();
  }
  return lines;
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

class RealData : public ::testing::TestWithParam<std::string> {};

TEST_P(RealData, EveryEntryListedAndRewrittenLineForLine) {
  const fs::path folder = fs::path(TOLV_REALDATA_DIR) / GetParam();
  const std::string original = ReadBytes(folder / "FILES.BBS");
  const std::vector<std::string> lines = LinesOf(original);
  std::map<std::string, std::size_t> expected = Expected(folder);
  ASSERT_EQ(expected["lines"], lines.size());

  TempDir work;
  WriteBytes(work.path() / "AREA" / "FILES.BBS", original);
  for (const std::string& name : LinesOf(ReadBytes(folder / "present.txt")))
    WriteBytes(work.path() / "AREA" / name, std::string(123, 'x'));
  WriteBytes(work.path() / "TOLV.CFG", "AVAIL,ALL.TXT\r\nNODATE\r\nMISSING,\"" +
                                           std::string(kMissing) +
                                           "\"\r\nAREA,Real,AREA\\,/M/W\r\n");

  TolvRun run;
  run.directory = work.path();
  TolvResult result = RunTolv(run);
  ASSERT_EQ(0, result.status) << result.console;

  // The listing: three opening lines, then one line per FILES.BBS line: the line
  // itself for text, the name field and a size or the MISSING text for an entry.
  std::vector<std::string> listing = LinesOf(ReadBytes(work.path() / "ALL.TXT"));
  ASSERT_EQ(lines.size() + 3, listing.size());
  char ownSize[16];
  std::snprintf(ownSize, sizeof ownSize, "%8zu ", original.size());
  std::size_t found = 0;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string& listed = listing[i + 3];
    const std::string after = listed.size() > 13 ? listed.substr(13) : std::string();
    const bool isMissing = after.starts_with(kMissing);
    const bool isFound = after.starts_with(kPlacedSize) || after.starts_with(ownSize);
    if (!isMissing && !isFound) {
      EXPECT_EQ(line, listed) << "line " << i + 1;
      continue;
    }
    (isFound ? found : missing) += 1;
    std::string field = line.substr(0, line.find(' ')).substr(0, 12);
    field.resize(12, ' ');
    EXPECT_EQ(field + " ", listed.substr(0, 13)) << "line " << i + 1;
  }
  EXPECT_EQ(expected["entries"], found + missing);
  EXPECT_EQ(expected["found"], found);

  // The rewrite: the same lines in the same order, each with CR LF.
  std::string rewritten;
  for (const std::string& line : lines) rewritten += line + "\r\n";
  EXPECT_EQ(rewritten, ReadBytes(work.path() / "AREA" / "FILES.BBS"));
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
