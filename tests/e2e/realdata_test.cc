// FILES.BBS files from real boards, run through tolv as they are: whatever they hold,
// every entry is listed as found or as missing, and a rewrite gives back the same
// lines in the same order, each ending in CR LF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMissing = "<missing> ";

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

bool IsEntry(const std::string& line) {
  return !line.empty() && std::string_view(" .\\/[]:|<>+=;,").find(line[0]) == std::string::npos;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Names that stand for one file by DOS rules and by Linux's: an 8.3 name.
bool IsPlainDosName(const std::string& name) {
  auto dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (unsigned char c : base + extension)
    if (c <= ' ' ||
        std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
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
  const std::string original = ReadBytes(fs::path(TOLV_REALDATA_DIR) / GetParam() / "FILES.BBS");
  const std::vector<std::string> lines = LinesOf(original);

  TempDir work;
  WriteBytes(work.path() / "AREA" / "FILES.BBS", original);
  // Files of 123 bytes for every other plain 8.3 name, so both found and missing
  // entries occur. FILES.BBS is there already, with its own size.
  std::set<std::string> present{"FILES.BBS"};
  bool give = true;
  for (const std::string& line : lines) {
    if (!IsEntry(line) || !IsPlainDosName(NameOf(line))) continue;
    if (give && present.insert(Upper(NameOf(line))).second)
      WriteBytes(work.path() / "AREA" / NameOf(line), std::string(123, 'x'));
    give = !give;
  }
  WriteBytes(work.path() / "TOLV.CFG", "AVAIL,ALL.TXT\r\nNODATE\r\nMISSING,\"" +
                                           std::string(kMissing) +
                                           "\"\r\nAREA,Real,AREA\\,/M/W\r\n");

  TolvRun run;
  run.directory = work.path();
  TolvResult result = RunTolv(run);
  ASSERT_EQ(0, result.status) << result.console;

  // The listing: three opening lines, then one line per FILES.BBS line.
  std::vector<std::string> listing = LinesOf(ReadBytes(work.path() / "ALL.TXT"));
  ASSERT_EQ(lines.size() + 3, listing.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string& listed = listing[i + 3];
    if (!IsEntry(line)) {
      EXPECT_EQ(line, listed) << "line " << i + 1;
      continue;
    }
    std::string field = NameOf(line).substr(0, 12);
    field.resize(12, ' ');
    ASSERT_EQ(field + " ", listed.substr(0, 13)) << "line " << i + 1;
    const bool missing = listed.compare(13, kMissing.size(), kMissing) == 0;
    const std::string name = NameOf(line);
    if (IsPlainDosName(name)) {
      EXPECT_EQ(present.count(Upper(name)) == 0, missing) << "line " << i + 1 << ": " << line;
    }
    if (!missing && Upper(name) != "FILES.BBS") {
      EXPECT_EQ("     123 ", listed.substr(13, 9)) << "line " << i + 1;
    }
  }

  // The rewrite: the same lines in the same order, each with CR LF.
  std::string rewritten;
  for (const std::string& line : lines) rewritten += line + "\r\n";
  EXPECT_EQ(rewritten, ReadBytes(work.path() / "AREA" / "FILES.BBS"));
}

INSTANTIATE_TEST_SUITE_P(Files, RealData, ::testing::ValuesIn(RealDataFolders()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace tolv::testing
