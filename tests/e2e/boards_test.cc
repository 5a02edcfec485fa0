// Every folder under tests/boards/ is one whole run of tolv: the tree it runs in, and
// the bytes that the console, the listings and the FILES.BBS files must hold after it.
// See tests/boards/README.md for the layout of a board.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultModified = "2026-12-01 08:00:00";

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  if (!fs::exists(file)) return lines;
  std::istringstream text(ReadBytes(file));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_directory() || it->is_symlink())
      files.insert(fs::relative(it->path(), root).string());
  }
  return files;
}

// Copies the input tree into the work folder, then gives every file its size, time
// and mode from files.txt and mode.txt.
void SetUpBoard(const fs::path& board, const fs::path& work) {
  if (fs::exists(board / "input"))
    fs::copy(board / "input", work, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (const std::string& name : FilesUnder(work))
    if (!fs::is_symlink(work / name)) SetModified(work / name, kDefaultModified);
  // files.txt: "<size or -> <YYYY-MM-DD> <hh:mm:ss> <path>", the path last so it may
  // hold blanks.
  for (const std::string& line : Lines(board / "files.txt")) {
    std::istringstream fields(line);
    std::string size, day, time, path;
    fields >> size >> day >> time;
    std::getline(fields >> std::ws, path);
    if (size != "-") MakeSparse(work / path, std::stoll(size));
    SetModified(work / path, day + " " + time);
  }
  // mode.txt: "<octal mode> <path>".
  for (const std::string& line : Lines(board / "mode.txt")) {
    std::istringstream fields(line);
    std::string mode, path;
    fields >> mode;
    std::getline(fields >> std::ws, path);
    ASSERT_EQ(0, ::chmod((work / path).c_str(), static_cast<mode_t>(std::stoul(mode, nullptr, 8))))
        << path;
  }
}

TolvRun RunFor(const fs::path& board, const fs::path& work) {
  TolvRun run;
  run.directory = work;
  run.arguments = Lines(board / "args");
  for (const std::string& line : Lines(board / "limits.txt")) {
    std::istringstream fields(line);
    std::string what;
    long long value = 0;
    fields >> what >> value;
    if (what == "fsize") run.fileSizeLimit = value;
  }
  return run;
}

// Shows where two byte strings part, with the bytes around it made visible.
std::string Difference(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  auto visible = [](const std::string& bytes, std::size_t from) {
    std::string shown;
    for (std::size_t i = from; i < bytes.size() && i < from + 60; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == '\r')
        shown += "\\r";
      else if (c == '\n')
        shown += "\\n";
      else if (c == 27)
        shown += "\\e";
      else if (c < 32 || c >= 127) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += hex;
      } else
        shown.push_back(static_cast<char>(c));
    }
    return shown;
  };
  std::size_t from = at > 20 ? at - 20 : 0;
  std::ostringstream report;
  report << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
         << actual.size() << ")\n  expected: " << visible(expected, from)
         << "\n  actual:   " << visible(actual, from);
  return report.str();
}

// A failure report's address cannot be known when a board is written down: in a
// console written as "<name>.pattern", each address stands as XXXX:XXXX, and the
// run's addresses are masked the same way before the bytes are compared. An address
// not of the form four hex digits, colon, four hex digits stays as it is and fails.
std::string MaskAddresses(std::string console) {
  static const std::string kAt = " at address ";
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  for (std::size_t at = console.find(kAt); at != std::string::npos;
       at = console.find(kAt, at + kAt.size())) {
    std::size_t from = at + kAt.size();
    if (from + 9 > console.size() || console[from + 4] != ':') continue;
    bool wellFormed = true;
    for (std::size_t i = 0; i < 9; ++i)
      if (i != 4 && !isHex(console[from + i])) wellFormed = false;
    if (wellFormed) console.replace(from, 9, "XXXX:XXXX");
  }
  return console;
}

// Compares a run's console with the board's file "<name>", or with "<name>.pattern"
// when the board writes it down with masked addresses.
void ExpectConsole(const fs::path& board, const std::string& name, const std::string& console) {
  if (fs::exists(board / name)) {
    std::string expected = ReadBytes(board / name);
    EXPECT_EQ(expected, console) << name << ": " << Difference(expected, console);
  }
  if (fs::exists(board / (name + ".pattern"))) {
    std::string expected = ReadBytes(board / (name + ".pattern"));
    std::string masked = MaskAddresses(console);
    EXPECT_EQ(expected, masked) << name << ".pattern: " << Difference(expected, masked);
  }
}

// The run's working directory, which no one can know in advance, stands as <board>
// in a pattern.
std::string MaskWorkDirectory(std::string text, const fs::path& work) {
  for (const std::string& path : {fs::canonical(work).string(), work.string()}) {
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
      text.replace(at, path.size(), "<board>");
  }
  return text;
}

// Standard error holds the board's "stderr" bytes, or nothing when it has none; in
// "stderr.pattern" report addresses are masked and the working directory is <board>.
void ExpectErrors(const fs::path& board, const std::string& errors, const fs::path& work) {
  if (fs::exists(board / "stderr.pattern")) {
    ExpectConsole(board, "stderr", MaskWorkDirectory(errors, work));
    return;
  }
  std::string expected = fs::exists(board / "stderr") ? ReadBytes(board / "stderr") : "";
  EXPECT_EQ(expected, errors) << "stderr: " << Difference(expected, errors);
}

std::vector<std::string> Boards(bool withTerminal = false) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TOLV_BOARDS_DIR))
    if (entry.is_directory() && (!withTerminal || fs::exists(entry.path() / "terminal") ||
                                 fs::exists(entry.path() / "terminal.pattern")))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

constexpr std::uintmax_t kWholeFileLimit = 1u << 20;

// What a file held before the run. Big files (the sparse ones of files.txt) are known
// by their size and last-write time alone: reading gigabytes of holes tells no more,
// since any write by the run moves the time.
struct Snapshot {
  std::uintmax_t size = 0;
  long long modified = 0;  // nanoseconds
  std::string bytes;       // the whole file when it is small
};

Snapshot Snap(const fs::path& file) {
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) return {};
  Snapshot snapshot;
  snapshot.size = static_cast<std::uintmax_t>(info.st_size);
  snapshot.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  if (snapshot.size <= kWholeFileLimit) snapshot.bytes = ReadBytes(file);
  return snapshot;
}

class Board : public ::testing::TestWithParam<std::string> {};
class TerminalBoard : public ::testing::TestWithParam<std::string> {};

TEST_P(Board, RunsAsWrittenDown) {
  const fs::path board = fs::path(TOLV_BOARDS_DIR) / GetParam();
  TempDir work;
  ASSERT_NO_FATAL_FAILURE(SetUpBoard(board, work.path()));
  const std::set<std::string> before = FilesUnder(work.path());
  std::map<std::string, Snapshot> unchanged;
  for (const std::string& name : before)
    if (fs::is_regular_file(work.path() / name)) unchanged[name] = Snap(work.path() / name);

  TolvResult result = RunTolv(RunFor(board, work.path()));

  int expectedStatus = 0;
  if (auto status = Lines(board / "status"); !status.empty()) expectedStatus = std::stoi(status[0]);
  EXPECT_EQ(expectedStatus, result.status) << result.console;
  ExpectConsole(board, "stdout", result.console);
  ExpectErrors(board, result.errors, work.path());

  std::set<std::string> expectedFiles = before;
  for (const std::string& name : FilesUnder(board / "after")) {
    expectedFiles.insert(name);
    ASSERT_TRUE(fs::exists(work.path() / name)) << name << " was not written";
    std::string expected = ReadBytes(board / "after" / name);
    std::string actual = ReadBytes(work.path() / name);
    EXPECT_EQ(expected, actual) << name << ": " << Difference(expected, actual);
    unchanged.erase(name);
  }
  for (const auto& [name, snapshot] : unchanged) {
    Snapshot now = Snap(work.path() / name);
    EXPECT_EQ(snapshot.size, now.size) << name << " changed its size";
    if (snapshot.size > kWholeFileLimit)
      EXPECT_EQ(snapshot.modified, now.modified) << name << " was written";
    else
      EXPECT_EQ(snapshot.bytes, now.bytes)
          << name << " changed: " << Difference(snapshot.bytes, now.bytes);
  }
  const std::set<std::string> after = FilesUnder(work.path());
  std::vector<std::string> extra;
  std::set_difference(after.begin(), after.end(), expectedFiles.begin(), expectedFiles.end(),
                      std::back_inserter(extra));
  EXPECT_TRUE(extra.empty()) << "unexpected file " << extra.front();
}

// A DOS name of the run as the host path it names in the work folder: the drive
// dropped, each existing component found whatever its case.
fs::path HostPathOf(const fs::path& work, std::string name) {
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  std::replace(name.begin(), name.end(), '\\', '/');
  fs::path path = work;
  std::istringstream components(name);
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (std::string component; std::getline(components, component, '/');) {
    if (component.empty() || component == ".") continue;
    fs::path next = path / component;
    if (!fs::exists(next) && fs::is_directory(path))
      for (const auto& entry : fs::directory_iterator(path))
        if (upper(entry.path().filename().string()) == upper(component)) next = entry.path();
    path = next;
  }
  return path;
}

// The listing that the console says the run writes, by the kind its line names
// (" in ASCII", " in UTF-8").
std::optional<std::string> ListingName(const std::string& console, const std::string& kind) {
  const std::size_t end = console.find(kind + "\n");
  if (end == std::string::npos) return std::nullopt;
  const std::size_t start = console.rfind('\n', end) + 1;  // npos + 1 is 0
  if (console.compare(start, 8, "Writing ") != 0) return std::nullopt;
  return console.substr(start + 8, end - start - 8);
}

std::string Iconv(const std::string& bytes, const char* from) {
  iconv_t conversion = ::iconv_open("UTF-8", from);
  if (conversion == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv knows no " << from;
    return {};
  }
  std::string in = bytes;
  std::string out(in.size() * 4 + 4, '\0');
  char* inPointer = in.data();
  char* outPointer = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  if (::iconv(conversion, &inPointer, &inLeft, &outPointer, &outLeft) ==
      static_cast<std::size_t>(-1))
    ADD_FAILURE() << "iconv cannot convert byte " << (inPointer - in.data()) << " from " << from;
  ::iconv_close(conversion);
  out.resize(out.size() - outLeft);
  return out;
}

std::string LineFeedsOnly(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// The board's arguments ask for a dry run already.
bool AsksForADryRun(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--" || argument.size() < 2 || argument.front() != '-') return false;
    if (argument == "--dry-run" || (argument[1] != '-' && argument.find('n') != std::string::npos))
      return true;
  }
  return false;
}

// The configuration file of the run, as the command tail names it.
fs::path ConfigurationOf(const fs::path& work, const std::vector<std::string>& arguments) {
  std::string name = "TOLV.CFG";
  if (!arguments.empty()) {
    name.clear();
    for (const std::string& argument : arguments) name += (name.empty() ? "" : " ") + argument;
  }
  return HostPathOf(work, name);
}

// Every board again with a UTF-8 listing asked for beside its own, in code page 437
// and in 866: wherever a good run writes a plain listing, the UTF-8 listing is that
// listing as glibc's iconv converts it from the code page, with CR LF made LF. A board
// that names its own code page or UTF-8 listing keeps them.
TEST_P(Board, Utf8ListingIsIconvOfThePlainListing) {
  const fs::path board = fs::path(TOLV_BOARDS_DIR) / GetParam();
  if (fs::exists(board / "limits.txt"))
    GTEST_SKIP() << "a file-size limit would cut the two listings at different places";
  for (const std::string codePage : {"437", "866"}) {
    SCOPED_TRACE(codePage);
    TempDir work;
    ASSERT_NO_FATAL_FAILURE(SetUpBoard(board, work.path()));
    TolvRun run = RunFor(board, work.path());
    if (AsksForADryRun(run.arguments)) continue;  // it writes no listing
    const fs::path config = ConfigurationOf(work.path(), run.arguments);
    if (!fs::is_regular_file(config)) continue;
    std::string text = ReadBytes(config);
    std::string used = codePage;
    if (const std::size_t own = text.find("CODEPAGE,"); own != std::string::npos)
      used = text.substr(own + 9, text.find_first_not_of("0123456789", own + 9) - own - 9);
    // Put first, so that whatever the configuration holds comes after them, with the
    // configuration's own line ends.
    const std::string end = text.find('\r') == std::string::npos ? "\n" : "\r\n";
    WriteBytes(config, "CODEPAGE," + used + end + "AVAILUTF8,TOLVTEST.UTF" + end + text);
    const TolvResult result = RunTolv(run);

    const std::optional<std::string> plainName = ListingName(result.console, " in ASCII");
    const std::optional<std::string> utf8Name = ListingName(result.console, " in UTF-8");
    if (!plainName) continue;
    if (!utf8Name) {
      EXPECT_NE(0, result.status) << "a good run wrote no UTF-8 listing";
      continue;
    }
    const fs::path plain = HostPathOf(work.path(), *plainName);
    const fs::path utf8 = HostPathOf(work.path(), *utf8Name);
    if (result.status != 0) {
      EXPECT_FALSE(fs::exists(utf8)) << "a failed run replaces no listing and makes none";
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(plain)) << plain;
    ASSERT_TRUE(fs::is_regular_file(utf8)) << utf8;
    const std::string expected = LineFeedsOnly(Iconv(ReadBytes(plain), ("CP" + used).c_str()));
    const std::string actual = ReadBytes(utf8);
    EXPECT_EQ(expected, actual) << Difference(expected, actual);
  }
}

// Every name under the folder, directories and hidden files included, with what a
// change would move: kind, inode, mode, size, last-write time, and the bytes of a small
// file or where a link points.
std::map<std::string, std::string> WholeTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  auto add = [&](const fs::path& path) {
    struct stat info;
    EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
    std::ostringstream shown;
    shown << std::oct << info.st_mode << std::dec << " inode " << info.st_ino << " size "
          << info.st_size << " modified " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    if (S_ISLNK(info.st_mode))
      shown << " -> " << fs::read_symlink(path).string();
    else if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= kWholeFileLimit)
      shown << " " << ReadBytes(path);
    tree[path.lexically_relative(root).string()] = shown.str();
  };
  add(root);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    add(it->path());
  return tree;
}

// Every board again as a dry run ("-n" put first): its tree is left as it was, to the
// last inode and modification time; the console is the real run's, followed by a
// unified diff for each FILES.BBS and a "would write" line for each listing (written
// down byte for byte in the board's "dry-run.stdout", where it has one); the exit
// status and standard error are the real run's. The diff, applied by GNU patch to the
// board as it was, gives the very FILES.BBS files the real run leaves, and each listing
// the real run writes has the size the dry run announced. A failed run announces no
// listing, and its diff is what it changed before the failure.
TEST_P(Board, DryRunShowsWhatTheRealRunDoes) {
  const fs::path board = fs::path(TOLV_BOARDS_DIR) / GetParam();
  if (fs::exists(board / "limits.txt"))
    GTEST_SKIP() << "a file-size limit cuts a listing that a dry run never writes";
  if (AsksForADryRun(Lines(board / "args"))) GTEST_SKIP() << "a dry run already";
  TempDir real, dry, patched;
  for (const fs::path& work : {real.path(), dry.path(), patched.path()})
    ASSERT_NO_FATAL_FAILURE(SetUpBoard(board, work));

  const TolvResult realResult = RunTolv(RunFor(board, real.path()));
  TolvRun dryRun = RunFor(board, dry.path());
  dryRun.arguments.insert(dryRun.arguments.begin(), "-n");
  const std::map<std::string, std::string> before = WholeTree(dry.path());
  const TolvResult dryResult = RunTolv(dryRun);
  EXPECT_EQ(before, WholeTree(dry.path())) << "the dry run changed the tree";
  EXPECT_EQ(realResult.status, dryResult.status);
  EXPECT_EQ(MaskWorkDirectory(realResult.errors, real.path()),
            MaskWorkDirectory(dryResult.errors, dry.path()));

  ExpectConsole(board, "dry-run.stdout", dryResult.console);
  ASSERT_EQ(0u, dryResult.console.find(realResult.console))
      << Difference(realResult.console, dryResult.console);
  const std::string shown = dryResult.console.substr(realResult.console.size());
  std::size_t listingsAt = shown.find("would write ");
  while (listingsAt != std::string::npos && listingsAt > 0 && shown[listingsAt - 1] != '\n')
    listingsAt = shown.find("would write ", listingsAt + 1);
  const std::string diff = shown.substr(0, std::min(listingsAt, shown.size()));
  std::map<std::string, std::uintmax_t> announced;  // listing name -> bytes
  // "would write <name>: <bytes> bytes, <files> files", each line, to the end.
  std::istringstream lines(listingsAt == std::string::npos ? "" : shown.substr(listingsAt));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.rfind(": ");
    std::istringstream counts(colon == std::string::npos ? "" : line.substr(colon + 2));
    std::uintmax_t bytes = 0, files = 0;
    std::string bytesWord, filesWord;
    counts >> bytes >> bytesWord >> files >> filesWord;
    EXPECT_TRUE(line.starts_with("would write ") && bytesWord == "bytes," && filesWord == "files" &&
                counts.eof())
        << "not a would-write line: " << line;
    if (colon != std::string::npos) announced[line.substr(12, colon - 12)] = bytes;
  }
  if (realResult.status != 0) {
    EXPECT_TRUE(announced.empty()) << "a failed run writes no listing";
  }

  if (!diff.empty()) {
    ASSERT_EQ(0u, diff.find("--- ")) << diff;
    WriteBytes(patched / ".changes.diff", diff);
    const std::string command = "cd '" + patched.path().string() +
                                "' && patch -p0 --batch --forward --fuzz=0 --quiet "
                                "--no-backup-if-mismatch < .changes.diff";
    ASSERT_EQ(0, std::system(command.c_str())) << "patch (Debian: apt install patch)\n" << diff;
    fs::remove(patched / ".changes.diff");
  }
  std::set<std::string> listings;
  for (const auto& [name, bytes] : announced) {
    const fs::path path = HostPathOf(real.path(), name);
    if (path.lexically_relative(real.path()).string().starts_with("..")) continue;  // a device
    listings.insert(path.lexically_relative(real.path()).string());
    ASSERT_TRUE(fs::is_regular_file(path)) << name;
    EXPECT_EQ(bytes, fs::file_size(path)) << name << ": not the size announced";
  }
  // The rest of the tree: as the diff made it, but for the FILES.BAK of a BACKUP run,
  // which holds the FILES.BBS beside it as it was.
  const std::set<std::string> realFiles = FilesUnder(real.path());
  std::set<std::string> patchedFiles = FilesUnder(patched.path());
  for (const std::string& name : realFiles) {
    if (listings.contains(name)) continue;
    patchedFiles.erase(name);
    const fs::path file = real.path() / name;
    if (!fs::is_regular_file(file) || fs::file_size(file) > kWholeFileLimit) continue;
    fs::path expected = patched.path() / name;
    if (fs::path(name).filename() == "FILES.BAK" &&
        (!fs::exists(dry.path() / name) || ReadBytes(dry.path() / name) != ReadBytes(file)))
      expected = dry.path() / fs::path(name).parent_path() / "FILES.BBS";
    ASSERT_TRUE(fs::exists(expected)) << name << " was made by the real run alone";
    EXPECT_EQ(ReadBytes(expected), ReadBytes(file))
        << name << ": " << Difference(ReadBytes(expected), ReadBytes(file));
  }
  for (const std::string& name : listings) patchedFiles.erase(name);
  EXPECT_TRUE(patchedFiles.empty()) << *patchedFiles.begin() << " is gone after the real run";
}

TEST_P(TerminalBoard, ShowsOnATerminal) {
  const fs::path board = fs::path(TOLV_BOARDS_DIR) / GetParam();
  TempDir work;
  ASSERT_NO_FATAL_FAILURE(SetUpBoard(board, work.path()));
  TolvRun run = RunFor(board, work.path());
  run.onTerminal = true;
  TolvResult result = RunTolv(run);
  ExpectConsole(board, "terminal", result.console);
}

INSTANTIATE_TEST_SUITE_P(Boards, Board, ::testing::ValuesIn(Boards()), TestName);
INSTANTIATE_TEST_SUITE_P(Boards, TerminalBoard, ::testing::ValuesIn(Boards(true)), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TerminalBoard);

}  // namespace
}  // namespace tolv::testing
