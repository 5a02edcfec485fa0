// What a hostile or unlucky board meets: a listing that names one of the run's own
// inputs, a run that fails halfway, another program appending to FILES.BBS while the
// run works on it, a second run of the same configuration at once. Nothing may be
// lost, nothing may hang, and every failure says on standard error what it is about.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/userfaultfd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/tolv_process.h"
#include "support/unprivileged.h"

namespace tolv::testing {
namespace {

namespace fs = std::filesystem;

// A run that takes longer than this has hung.
constexpr double kHang = 30;

// The concurrent cases run this many rounds, or for this long, whichever ends first.
constexpr int kRounds = 50;
constexpr auto kRoundTime = std::chrono::seconds(60);

TolvRun RunIn(const fs::path& directory, long long fileSizeLimit = -1) {
  TolvRun run;
  run.directory = directory;
  run.fileSizeLimit = fileSizeLimit;
  return run;
}

TolvResult RunBounded(const TolvRun& run) {
  StartedTolv started(run);
  TolvResult result = started.Wait(kHang);
  EXPECT_FALSE(started.timedOut()) << "the run hung";
  return result;
}

// Every file under the folder, hidden ones included, with its bytes (a symbolic link
// by where it points).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string name = it->path().lexically_relative(root).string();
    if (it->is_symlink())
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      tree[name] = ReadBytes(it->path());
  }
  return tree;
}

// The report's address cannot be known in advance.
std::string MaskAddress(std::string console) {
  const std::string at = " at address ";
  if (auto found = console.rfind(at);
      found != std::string::npos && found + at.size() + 9 <= console.size())
    console.replace(found + at.size(), 9, "XXXX:XXXX");
  return console;
}

std::string Canonical(const fs::path& path) { return fs::canonical(path).string(); }

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) lines.push_back(bytes.substr(start) + "<no line end>");
  return lines;
}

// What the lines lack of the expected ones and what they hold beyond them, each line
// counted as often as it stands; empty when they are the same lines in any order.
std::string LinesMissingOrExtra(std::vector<std::string> expected, std::vector<std::string> lines) {
  std::sort(expected.begin(), expected.end());
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(expected.begin(), expected.end(), lines.begin(), lines.end(),
                      std::back_inserter(missing));
  std::set_difference(lines.begin(), lines.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  std::string told;
  if (!missing.empty())
    told += std::to_string(missing.size()) + " lines missing, such as \"" + missing[0] + "\"; ";
  if (!extra.empty())
    told += std::to_string(extra.size()) + " lines too many, such as \"" + extra[0] + "\"";
  return told;
}

// A program that appends `count` CR LF lines to the file with ">>", one at a time,
// as a sysop's upload script does.
pid_t StartAppending(const fs::path& file, int count, const std::string& prefix) {
  pid_t child = ::fork();
  if (child == 0) {
    std::string script = "i=1; while [ $i -le " + std::to_string(count) + " ]; do printf '" +
                         prefix + "%05d.ZIP appended by another program\\r\\n' $i >> '" +
                         file.string() + "'; i=$((i+1)); done";
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// A program that goes on appending such lines, one each `pause` microseconds, until
// it is killed.
pid_t StartAppendingForever(const fs::path& file, const std::string& prefix, int pause) {
  pid_t child = ::fork();
  if (child == 0) {
    for (int i = 1;; ++i) {
      char line[64];
      int length = std::snprintf(line, sizeof line, "%s%05d.ZIP appended by another program\r\n",
                                 prefix.c_str(), i);
      int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0 || ::write(fd, line, static_cast<std::size_t>(length)) != length) _exit(1);
      ::close(fd);
      ::usleep(static_cast<useconds_t>(pause));
    }
  }
  return child;
}

std::string AppendedLine(const std::string& prefix, int i) {
  char line[64];
  std::snprintf(line, sizeof line, "%s%05d.ZIP appended by another program", prefix.c_str(), i);
  return line;
}

// Another program's write of one line, held by the kernel in its middle, as a write
// that waits for the disk between two pages of the file is: the part of the line
// before a page boundary of the file is in it already, the rest comes at Finish. The
// rest is taken from a page of the writer's memory that is not there until then
// (userfaultfd), and the file's other writes wait for this one meanwhile.
class WriteHeldInTheMiddle {
 public:
  // Starts the write of `line` at the end of `file`, whose size must leave less than
  // the line before the next page boundary. Null where the system does not let this
  // process catch its own page faults.
  static std::unique_ptr<WriteHeldInTheMiddle> Start(const fs::path& file,
                                                     const std::string& line) {
    int faults = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC));
    if (faults < 0) return nullptr;
    uffdio_api api{};
    api.api = UFFD_API;
    if (::ioctl(faults, UFFDIO_API, &api) != 0) {
      ::close(faults);
      return nullptr;
    }
    return std::unique_ptr<WriteHeldInTheMiddle>(new WriteHeldInTheMiddle(faults, file, line));
  }

  ~WriteHeldInTheMiddle() {
    Finish();
    ::munmap(memory_, 2 * page_);
    ::close(file_);
    ::close(faults_);
  }

  // The bytes of the line that the file holds while the write is held.
  std::size_t before() const { return before_; }

  // Gives the rest of the line, and waits for the write to end.
  void Finish() {
    if (!writer_.joinable()) return;
    std::vector<char> rest(page_, '\0');
    std::copy(line_.begin() + static_cast<std::ptrdiff_t>(before_), line_.end(), rest.begin());
    void* source = std::aligned_alloc(page_, page_);
    std::copy(rest.begin(), rest.end(), static_cast<char*>(source));
    uffdio_copy copy{};
    copy.dst = reinterpret_cast<unsigned long>(memory_ + page_);
    copy.src = reinterpret_cast<unsigned long>(source);
    copy.len = page_;
    ::ioctl(faults_, UFFDIO_COPY, &copy);
    std::free(source);
    writer_.join();
  }

 private:
  WriteHeldInTheMiddle(int faults, const fs::path& file, const std::string& line)
      : faults_(faults), page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))), line_(line) {
    file_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat info;
    EXPECT_EQ(0, ::fstat(file_, &info));
    before_ = page_ - static_cast<std::size_t>(info.st_size) % page_;
    EXPECT_LT(before_, line_.size()) << "the line must reach over the page boundary";
    memory_ = static_cast<char*>(::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::copy(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(before_),
              memory_ + page_ - before_);
    uffdio_register held{};
    held.range.start = reinterpret_cast<unsigned long>(memory_ + page_);
    held.range.len = page_;
    held.mode = UFFDIO_REGISTER_MODE_MISSING;
    EXPECT_EQ(0, ::ioctl(faults_, UFFDIO_REGISTER, &held));
    writer_ = std::thread([this] {
      EXPECT_EQ(static_cast<ssize_t>(line_.size()),
                ::write(file_, memory_ + page_ - before_, line_.size()));
    });
    // Held once the first part is in the file.
    const off_t partly = info.st_size + static_cast<off_t>(before_);
    for (int tries = 0; tries < 5000 && info.st_size < partly; ++tries) {
      ::usleep(1000);
      ::fstat(file_, &info);
    }
    EXPECT_EQ(partly, info.st_size) << "the write was not held in its middle";
  }

  int faults_;
  int file_ = -1;
  std::size_t page_;
  std::string line_;
  std::size_t before_ = 0;
  char* memory_ = nullptr;
  std::thread writer_;
};

// Waits, `seconds` at most, until the process has the file open for writing.
bool AwaitOpenForWriting(int pid, const fs::path& file, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const fs::path target = fs::canonical(file);
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      if (fs::read_symlink(entry.path(), error) != target) continue;
      // The descriptor may be closed by now.
      std::ifstream info(fs::path("/proc/" + std::to_string(pid) + "/fdinfo") /
                         entry.path().filename());
      std::string field;
      unsigned long flags = 0;
      while (info >> field && field != "flags:") {
      }
      if (info >> std::oct >> flags && (flags & O_ACCMODE) != O_RDONLY) return true;
    }
    ::usleep(1000);
  }
  return false;
}

// Waits for a child process, killing it after `seconds`; false when it had to be.
bool WaitBounded(pid_t child, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    ::usleep(1000);
  }
  return true;
}

constexpr const char* kBanner = "TOLV 90.04.24; File area listing utility\n\nReading TOLV.CFG\n";

// A listing is never the configuration or a FILES.BBS of the run, whatever the name
// that leads to it: the run ends before any file is created, emptied or changed.
TEST(Safety, ListingThatIsAnInputIsRefusedBeforeAnythingChanges) {
  const struct {
    const char* what;
    const char* configuration;
    const char* told;  // after "tolv: File already open: ", <w> the working directory
  } cases[] = {
      {"an area's FILES.BBS that /U appends to", "AVAIL,UP\\FILES.BBS\r\nAREA,Uploads,UP\\,/U\r\n",
       "UP\\FILES.BBS (<w>/UP/FILES.BBS: AVAIL names the FILES.BBS of area 1)"},
      {"the FILES.BBS of an area that is only read, in other letters",
       "AVAILANSI,games\\files.bbs\r\nAREA,Uploads,UP\\,/U/W\r\nAREA,Games,GAMES\\,\r\n",
       "games\\files.bbs (<w>/GAMES/FILES.BBS: AVAILANSI names the FILES.BBS of area 2)"},
      {"the configuration", "AVAIL,.\\tolv.cfg\r\nAREA,Uploads,UP\\,\r\n",
       ".\\tolv.cfg (<w>/TOLV.CFG: AVAIL names the configuration file)"},
      {"a symbolic link to a FILES.BBS, by a listing of today",
       "AVAILJSON,LINK.JSN\r\nAREA,Uploads,UP\\,\r\n",
       "LINK.JSN (<w>/LINK.JSN: AVAILJSON names the FILES.BBS of area 1)"},
      {"a hard link to a FILES.BBS", "NEWFILES,7,HARD.TXT\r\nAREA,Uploads,UP\\,/W\r\n",
       "HARD.TXT (<w>/HARD.TXT: NEWFILES names the FILES.BBS of area 1)"},
      {"a FILES.BBS not there yet", "AVAIL,NEW\\FILES.BBS\r\nAREA,New,NEW\\,/W\r\n",
       "NEW\\FILES.BBS (<w>/NEW/FILES.BBS: AVAIL names the FILES.BBS of area 1)"},
  };
  for (const auto& c : cases) {
    TempDir work;
    WriteBytes(work / "TOLV.CFG", c.configuration);
    WriteBytes(work / "UP/FILES.BBS", "OLD.ZIP Listed before\r\n");
    WriteBytes(work / "UP/NEW.ZIP", "an upload");
    WriteBytes(work / "GAMES/FILES.BBS", "DOOM.ZIP A game\r\n");
    fs::create_directory(work.path() / "NEW");
    fs::create_symlink("UP/FILES.BBS", work.path() / "LINK.JSN");
    fs::create_hard_link(work.path() / "UP/FILES.BBS", work.path() / "HARD.TXT");
    const auto before = Tree(work.path());

    TolvResult result = RunBounded(RunIn(work.path()));
    EXPECT_EQ(1, result.status) << c.what;
    EXPECT_EQ(
        std::string(kBanner) + "\nFile already open in module TOLV0424 at address XXXX:XXXX\n",
        MaskAddress(result.console))
        << c.what;
    std::string told = std::string("tolv: File already open: ") + c.told + "\n";
    told.replace(told.find("<w>"), 3, Canonical(work.path()));
    EXPECT_EQ(told, result.errors) << c.what;
    EXPECT_EQ(before, Tree(work.path())) << c.what;
  }
}

// The listings are written beside the old ones and replaced only by a run that ends
// well; a run that fails leaves each listing as it was, and makes none that was not
// there. A device is written directly.
TEST(Safety, FailedRunLeavesEveryListingAsItWas) {
  const std::string old = "\r\nTOLV 90.04.24; File area listing utility\r\n\r\nLast night's\r\n";
  std::string files;
  for (int i = 0; i < 40; ++i) files += "F" + std::to_string(i) + ".ZIP A file of the area\r\n";

  // The sizes a good run gives the two listings, so that a file-size limit can fall
  // between them.
  std::uintmax_t plainSize = 0;
  std::uintmax_t ansiSize = 0;
  {
    TempDir work;
    WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\nAVAILANSI,ALL.ANS\r\nAREA,Uploads,UP\\,\r\n");
    WriteBytes(work / "UP/FILES.BBS", files);
    for (int i = 0; i < 40; ++i) WriteBytes(work / ("UP/F" + std::to_string(i) + ".ZIP"), "");
    ASSERT_EQ(0, RunBounded(RunIn(work.path())).status);
    plainSize = fs::file_size(work.path() / "ALL.TXT");
    ansiSize = fs::file_size(work.path() / "ALL.ANS");
    ASSERT_LT(plainSize + 100, ansiSize);
  }

  const struct {
    const char* what;
    const char* configuration;
    long long fileSizeLimit;
    const char* consoleEnd;  // after the banner and the "Writing" lines
    const char* told;        // <w> the working directory
  } cases[] = {
      {"an area without FILES.BBS",
       "AVAIL,ALL.TXT\r\nAVAILANSI,ALL.ANS\r\nAREA,Uploads,UP\\,\r\nAREA,Games,GAMES\\,\r\n", -1,
       "\nUploads... \nGames... \nFile not found in module TOLV0424 at address XXXX:XXXX\n",
       "tolv: File not found: GAMES\\FILES.BBS (no file \"FILES.BBS\" in <w>/GAMES)\n"},
      {"a full disk as the last listing is written out",
       "AVAIL,ALL.TXT\r\nAVAILANSI,ALL.ANS\r\nAREA,Uploads,UP\\,\r\n",
       static_cast<long long>(plainSize + ansiSize) / 2,
       "\nUploads... \nDisk full in module TOLV0424 at address XXXX:XXXX\n",
       "tolv: Disk full: ALL.ANS (<w>/ALL.ANS)\n"},
  };
  for (const auto& c : cases) {
    TempDir work;
    WriteBytes(work / "TOLV.CFG", c.configuration);
    WriteBytes(work / "UP/FILES.BBS", files);
    for (int i = 0; i < 40; ++i) WriteBytes(work / ("UP/F" + std::to_string(i) + ".ZIP"), "");
    fs::create_directory(work.path() / "GAMES");
    WriteBytes(work / "ALL.TXT", old);
    const auto before = Tree(work.path());

    TolvResult result = RunBounded(RunIn(work.path(), c.fileSizeLimit));
    EXPECT_EQ(1, result.status) << c.what;
    EXPECT_EQ(std::string(kBanner) + "\nWriting ALL.TXT in ASCII\nWriting ALL.ANS in ANSI\n" +
                  c.consoleEnd,
              MaskAddress(result.console))
        << c.what;
    std::string told = c.told;
    told.replace(told.find("<w>"), 3, Canonical(work.path()));
    EXPECT_EQ(told, result.errors) << c.what;
    EXPECT_EQ(before, Tree(work.path())) << c.what << ": ALL.TXT as it was, no ALL.ANS";
  }

  TempDir work;
  WriteBytes(work / "TOLV.CFG", "AVAIL,/dev/stdout\r\nAREA,Uploads,UP\\,\r\n");
  WriteBytes(work / "UP/FILES.BBS", " A heading of the area\r\n");
  TolvResult result = RunTolv(RunIn(work.path()));  // standard output a pipe
  EXPECT_EQ(0, result.status);
  EXPECT_NE(std::string::npos, result.console.find("\r\n A heading of the area\r\n"))
      << "a device is written directly: " << result.console;
  EXPECT_EQ(2u, Tree(work.path()).size()) << "TOLV.CFG and FILES.BBS, nothing else";

  // Through a link, and with standard output a file: still the stream, never a file
  // put in the place of the link or of what the stream is open on.
  fs::create_symlink("/proc/self/fd/1", work.path() / "OUT.TXT");
  WriteBytes(work / "TOLV.CFG", "AVAIL,OUT.TXT\r\nAREA,Uploads,UP\\,\r\n");
  const auto before = Tree(work.path());
  EXPECT_EQ(0, RunBounded(RunIn(work.path())).status);
  EXPECT_EQ(before, Tree(work.path()));

  // Standard output a log that earlier runs wrote (tolv >> tolv.log): the listing goes
  // into the stream where it stands, never over the log from its start, cutting it.
  WriteBytes(work / "TOLV.CFG", "AVAIL,/dev/stdout\r\nAREA,Uploads,UP\\,\r\n");
  const std::string earlier = "The log of last night\n";
  WriteBytes(work / "tolv.log", earlier);
  const std::string command =
      "cd '" + Canonical(work.path()) + "' && '" + TolvExecutable() + "' >> tolv.log 2>&1";
  EXPECT_EQ(0, std::system(command.c_str()));
  const std::string log = ReadBytes(work / "tolv.log");
  EXPECT_EQ(0u, log.find(earlier)) << log;
  for (const char* text : {"\r\nTOLV 90.04.24; File area listing utility\r\n\r\n A heading of the "
                           "area\r\n",
                           "\nReading TOLV.CFG\n", "\nElapsed time: "})
    EXPECT_NE(std::string::npos, log.find(text)) << text << " in\n" << log;
}

// The board of the concurrent cases: FILES.BBS in reverse order, uploads it does not
// list yet.
void MakeBusyBoard(const TempDir& work, const std::string& options, int entries, int uploads) {
  std::string files;
  for (int i = entries; i >= 1; --i) files += "F" + std::to_string(100000 + i) + ".ZIP entry\r\n";
  WriteBytes(work / "UP/FILES.BBS", files);
  for (int i = 1; i <= uploads; ++i) WriteBytes(work / ("UP/N" + std::to_string(i) + ".ZIP"), "");
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,ALL.TXT\r\nNOFILE,FILES.BBS\r\nUPDATE,New\r\nAREA,Up,UP\\," + options + "\r\n");
}

// Lines that another program appends to FILES.BBS while "/U" adds its own, or while
// "/S/W" rewrites it, are all kept, each whole and once.
TEST(Safety, LinesAppendedByAnotherProgramAreKept) {
  const struct {
    const char* options;
    int uploads;
  } cases[] = {{"/U", 2000}, {"/S/W", 0}, {"/U/S/W", 500}};
  constexpr int kEntries = 300;
  constexpr int kAppended = 2000;
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() - started < kRoundTime;
         ++round) {
      TempDir work;
      MakeBusyBoard(work, c.options, kEntries, c.uploads);
      pid_t appender = StartAppending(work.path() / "UP/FILES.BBS", kAppended, "A");
      StartedTolv run(RunIn(work.path()));
      TolvResult result = run.Wait(kHang);
      ASSERT_FALSE(run.timedOut()) << c.options << ", round " << round << ": the run hung";
      ASSERT_TRUE(WaitBounded(appender, kHang)) << "the appending program hung";
      ASSERT_EQ(0, result.status) << c.options << ", round " << round << ": " << result.console;
      EXPECT_EQ(std::string(kBanner) +
                    "\nWriting ALL.TXT in ASCII\n\nUp... \n\nElapsed time:   0.0 sec\n",
                result.console);
      EXPECT_EQ("", result.errors);

      std::vector<std::string> lines = LinesOf(ReadBytes(work / "UP/FILES.BBS"));
      std::vector<std::string> expected;
      for (int i = 1; i <= kEntries; ++i)
        expected.push_back("F" + std::to_string(100000 + i) + ".ZIP entry");
      for (int i = 1; i <= c.uploads; ++i) expected.push_back("N" + std::to_string(i) + ".ZIP New");
      for (int i = 1; i <= kAppended; ++i) expected.push_back(AppendedLine("A", i));
      ASSERT_EQ("", LinesMissingOrExtra(expected, lines))
          << c.options << ", round " << round << ": every line once, none lost, none broken";
      for (const auto& [name, bytes] : Tree(work.path()))
        ASSERT_EQ(std::string::npos, name.find(".tolv-")) << name << " left behind";
    }
  }
}

// A line that another program is writing at the moment "/U" appends is waited for,
// though its first part is in the file already: "/U" writes no line end of its own
// after it, which would stand alone as an empty line.
TEST(Safety, UpdateWaitsForALineAnotherProgramIsWriting) {
  TempDir work;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::string entry = "OLD.ZIP entry\r\n";
  const std::string line = AppendedLine("A", 1) + "\r\n";
  // FILES.BBS ends 20 bytes before a page boundary.
  const std::string heading =
      std::string(static_cast<std::size_t>(page) - 20 - entry.size() - 2, '-') + "\r\n";
  WriteBytes(work / "UP/FILES.BBS", heading + entry);
  WriteBytes(work / "UP/OLD.ZIP", "old");
  WriteBytes(work / "UP/NEW.ZIP", "new");
  WriteBytes(work / "TOLV.CFG", "NOFILE,FILES.BBS\r\nUPDATE,New\r\nAREA,Up,UP\\,/U\r\n");

  auto held = WriteHeldInTheMiddle::Start(work / "UP/FILES.BBS", line);
  if (!held) GTEST_SKIP() << "this system does not let a test catch its own page faults";
  ASSERT_EQ(20u, held->before());
  StartedTolv run(RunIn(work.path()));
  // Long enough for the run to look at the end of the file, once it may write to it.
  EXPECT_TRUE(AwaitOpenForWriting(run.pid(), work / "UP/FILES.BBS", kHang));
  ::usleep(300000);
  held->Finish();
  TolvResult result = run.Wait(kHang);
  ASSERT_FALSE(run.timedOut()) << "the run hung";
  EXPECT_EQ(0, result.status) << result.console << result.errors;
  const std::string after = ReadBytes(work / "UP/FILES.BBS");
  ASSERT_TRUE(after.starts_with(heading + entry));
  EXPECT_EQ(line + "NEW.ZIP New\r\n", after.substr(heading.size() + entry.size()));
}

// A program that never stops appending: the rewrite gives up after a bounded number
// of tries, with a failure that says why, and leaves FILES.BBS to the other program.
// Nothing hangs and nothing is lost. (On a loaded machine the program may pause long
// enough for a try to succeed; then the run ends well, and still loses nothing.)
TEST(Safety, FilesBbsThatNeverStopsChangingEndsTheRun) {
  TempDir work;
  MakeBusyBoard(work, "/S/W", 300, 0);
  pid_t appender = StartAppendingForever(work.path() / "UP/FILES.BBS", "A", 200);
  StartedTolv run(RunIn(work.path()));
  TolvResult result = run.Wait(kHang);
  ::kill(appender, SIGKILL);
  ::waitpid(appender, nullptr, 0);
  ASSERT_FALSE(run.timedOut()) << "the run hung";

  std::vector<std::string> lines = LinesOf(ReadBytes(work / "UP/FILES.BBS"));
  // The last line may be one the appending program was killed in the middle of.
  if (!lines.empty() && lines.back().ends_with("<no line end>")) lines.pop_back();
  std::vector<std::string> appended;
  for (const std::string& line : lines)
    if (line.starts_with("A")) appended.push_back(line);
  std::vector<std::string> expected;
  for (int i = 300; i >= 1; --i)
    expected.push_back("F" + std::to_string(100000 + i) + ".ZIP entry");
  for (std::size_t i = 1; i <= appended.size(); ++i)
    expected.push_back(AppendedLine("A", static_cast<int>(i)));
  ASSERT_EQ("", LinesMissingOrExtra(expected, lines)) << "the other program's lines, all of them";

  if (result.status == 0) {
    GTEST_LOG_(INFO) << "the appending program paused long enough for a rewrite to land";
    EXPECT_TRUE(fs::exists(work.path() / "ALL.TXT"));
    return;
  }
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(std::string(kBanner) +
                "\nWriting ALL.TXT in ASCII\n\nUp... \nPermission denied in module TOLV0424 at "
                "address XXXX:XXXX\n",
            MaskAddress(result.console));
  EXPECT_EQ("tolv: Permission denied: UP\\FILES.BBS (" + Canonical(work.path()) +
                "/UP/FILES.BBS: another program changed it during each of 20 rewrites)\n",
            result.errors);
  EXPECT_EQ(expected, lines) << "FILES.BBS is the other program's: not rewritten";
  EXPECT_FALSE(fs::exists(work.path() / "ALL.TXT"));
}

// Two runs of one configuration at once leave what two runs one after the other
// leave: each waits for the other's work on a FILES.BBS, and neither removes the
// other's temporary file.
TEST(Safety, TwoRunsAtOnceGiveWhatTwoRunsInTurnGive) {
  auto makeBoard = [](const TempDir& work) {
    std::string files;
    for (int i = 20000; i >= 1; --i) files += "F" + std::to_string(100000 + i) + ".ZIP entry\r\n";
    WriteBytes(work / "UP/FILES.BBS", files);
    for (int i = 1; i <= 300; ++i) WriteBytes(work / ("UP/N" + std::to_string(i) + ".ZIP"), "");
    std::string games;
    for (int i = 50; i >= 1; --i) games += "G" + std::to_string(i) + ".ZIP game\r\n";
    WriteBytes(work / "GAMES/FILES.BBS", games);
    for (int i = 1; i <= 30; ++i) WriteBytes(work / ("GAMES/H" + std::to_string(i) + ".ZIP"), "");
    WriteBytes(work / "TOLV.CFG",
               "AVAIL,ALL.TXT\r\nAVAILANSI,ALL.ANS\r\nNOFILE,FILES.BBS\r\nUPDATE,New\r\n"
               "AREA,Up,UP\\,/U/S/W\r\nAREA,Games,GAMES\\,/U/K/W\r\n");
  };
  TempDir inTurn;
  makeBoard(inTurn);
  ASSERT_EQ(0, RunBounded(RunIn(inTurn.path())).status);
  ASSERT_EQ(0, RunBounded(RunIn(inTurn.path())).status);
  const auto expected = Tree(inTurn.path());
  ASSERT_NE(std::string::npos, expected.at("UP/FILES.BBS").find("N300.ZIP New\r\n"));

  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds && std::chrono::steady_clock::now() - started < kRoundTime;
       ++round) {
    TempDir atOnce;
    makeBoard(atOnce);
    StartedTolv first(RunIn(atOnce.path()));
    StartedTolv second(RunIn(atOnce.path()));
    TolvResult one = first.Wait(kHang);
    TolvResult two = second.Wait(kHang);
    ASSERT_FALSE(first.timedOut() || second.timedOut()) << "round " << round << ": a run hung";
    ASSERT_EQ(0, one.status) << "round " << round << ": " << one.console << one.errors;
    ASSERT_EQ(0, two.status) << "round " << round << ": " << two.console << two.errors;
    EXPECT_EQ("", one.errors + two.errors);
    ASSERT_EQ(expected, Tree(atOnce.path())) << "round " << round;
  }
}

// The lock is on the directory that holds FILES.BBS: a run waits while another holds
// it, and goes on once it is free. Nothing of the lock stays behind.
TEST(Safety, RunWaitsForTheLockOfTheDirectory) {
  TempDir work;
  WriteBytes(work / "UP/FILES.BBS", "B.ZIP second\r\nA.ZIP first\r\n");
  WriteBytes(work / "TOLV.CFG", "AREA,Up,UP\\,/S/W\r\n");
  int directory = ::open((work / "UP").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, ::flock(directory, LOCK_EX));

  StartedTolv run(RunIn(work.path()));
  ::usleep(300000);
  EXPECT_EQ("B.ZIP second\r\nA.ZIP first\r\n", ReadBytes(work / "UP/FILES.BBS"))
      << "not rewritten while another holds the lock";
  ::close(directory);
  TolvResult result = run.Wait(kHang);
  ASSERT_FALSE(run.timedOut());
  EXPECT_EQ(0, result.status) << result.console;
  EXPECT_EQ("A.ZIP first\r\nB.ZIP second\r\n", ReadBytes(work / "UP/FILES.BBS"));
  EXPECT_EQ((std::vector<std::string>{"FILES.BBS"}), [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work.path() / "UP"))
      names.push_back(entry.path().filename().string());
    return names;
  }());
}

// The next area's directory is read while this area's lines are written. An area whose
// lock another run holds is listed as that run leaves it: a file that came meanwhile is
// found, not missing.
TEST(Safety, AnAreaWaitedForIsListedAsTheOtherRunLeftIt) {
  TempDir work;
  std::string first;
  for (int i = 1000; i < 4000; ++i) {
    first += "F" + std::to_string(i) + ".ZIP entry\r\n";
    WriteBytes(work / ("ONE/F" + std::to_string(i) + ".ZIP"), "");
  }
  WriteBytes(work / "ONE/FILES.BBS", first);
  WriteBytes(work / "UP/FILES.BBS", "NEW.ZIP Came while waited for\r\nOLD.ZIP Was there\r\n");
  WriteBytes(work / "UP/OLD.ZIP", "old");
  WriteBytes(work / "TOLV.CFG",
             "AVAIL,ALL.TXT\r\nNOSIZE\r\nNODATE\r\nMISSING,gone \r\nNOFILE,FILES.BBS\r\n"
             "AREA,One,ONE\\,\r\nAREA,Up,UP\\,/M/W\r\n");
  int directory = ::open((work / "UP").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, ::flock(directory, LOCK_EX));

  StartedTolv run(RunIn(work.path()));
  ::usleep(300000);
  WriteBytes(work / "UP/NEW.ZIP", "new");
  ::close(directory);
  TolvResult result = run.Wait(kHang);
  ASSERT_FALSE(run.timedOut());
  EXPECT_EQ(0, result.status) << result.console;
  const std::string listing = ReadBytes(work / "ALL.TXT");
  EXPECT_TRUE(
      listing.ends_with("NEW.ZIP      Came while waited for\r\n"
                        "OLD.ZIP      Was there\r\n"))
      << listing.substr(listing.size() - 100);
}

// A file that may only be appended to (chattr +a) takes the lines of "/U".
TEST(Safety, UpdateAppendsToAnAppendOnlyFile) {
  TempDir work;
  WriteBytes(work / "UP/FILES.BBS", "A.ZIP first\r\n");
  WriteBytes(work / "UP/B.ZIP", "b");
  WriteBytes(work / "TOLV.CFG", "NOFILE,FILES.BBS\r\nUPDATE,New\r\nAREA,Up,UP\\,/U\r\n");
  const std::string path = work / "UP/FILES.BBS";
  if (std::system(("chattr +a '" + path + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +a is not possible here (needs root and a file system that has it)";
  TolvResult result = RunBounded(RunIn(work.path()));
  std::system(("chattr -a '" + path + "'").c_str());
  EXPECT_EQ(0, result.status) << result.console << result.errors;
  EXPECT_EQ("A.ZIP first\r\nB.ZIP New\r\n", ReadBytes(path));
}

// A rewrite by a run that may not give the file away (not root) still gives it the
// group of the old one, which the run's user is in: the board's other programs that
// write FILES.BBS through that group go on doing so. The directory hands its own group
// to a new file (set-group-ID), which must not stay.
TEST(Safety, RewriteKeepsTheGroupOfTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files their owners";
  std::string why;
  std::optional<User> user = UnprivilegedUser(why);
  if (!user) GTEST_SKIP() << why;
  const gid_t directoryGroup = user->gid == 1 ? 2 : 1;
  TempDir work;
  WriteBytes(work / "TOLV.CFG", "AVAIL,ALL.TXT\r\nAREA,Up,UP\\,/S/W\r\n");
  WriteBytes(work / "UP/FILES.BBS", "B.ZIP second\r\nA.ZIP first\r\n");
  GiveTree(work.path(), *user);
  const std::string path = work / "UP/FILES.BBS";
  ASSERT_EQ(0, ::chown(path.c_str(), 0, user->gid));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0664));
  ASSERT_EQ(0, ::chown((work / "UP").c_str(), user->uid, directoryGroup));
  ASSERT_EQ(0, ::chmod((work / "UP").c_str(), 02775));
  TolvRun run = RunIn(work.path());
  run.user = user;
  TolvResult result = RunBounded(run);
  EXPECT_EQ(0, result.status) << result.console << result.errors;
  EXPECT_EQ("A.ZIP first\r\nB.ZIP second\r\n", ReadBytes(path));
  struct stat info;
  ASSERT_EQ(0, ::stat(path.c_str(), &info));
  EXPECT_EQ(user->gid, info.st_gid) << "the group of the old FILES.BBS";
  EXPECT_EQ(0664u, info.st_mode & 07777);
}

// The line on standard error names the file as the configuration wrote it and says
// what it came to on Linux, or which component of its path is missing.
TEST(Safety, FailureToldWithTheNameAsWrittenAndItsLinuxPath) {
  TempDir work;
  const std::string w = Canonical(work.path());
  std::string dosWork = "C:" + w;
  std::replace(dosWork.begin(), dosWork.end(), '/', '\\');
  const std::string noOutput = "\nNO OUTPUT DEFINED!  USE AVAIL OR AVAILANSI!\n\n";
  const struct {
    const char* what;
    std::string configuration;
    std::string consoleEnd;  // after the banner
    std::string told;
  } cases[] = {
      {"a directory missing in a DOS path", "AREA,Uploads," + dosWork + "\\BBS\\UP\\,\r\n",
       noOutput + "Uploads... \nPath not found in module TOLV0424 at address XXXX:XXXX\n",
       "tolv: Path not found: " + dosWork + "\\BBS\\UP\\FILES.BBS (no directory \"UP\" in " + w +
           "/BBS)\n"},
      {"a file where a directory should be", "AREA,Uploads,bbs\\notes.txt\\,\r\n",
       noOutput + "Uploads... \nPath not found in module TOLV0424 at address XXXX:XXXX\n",
       "tolv: Path not found: bbs\\notes.txt\\FILES.BBS (\"notes.txt\" in " + w +
           "/BBS is not a directory)\n"},
      {"a FILES.BBS line longer than a string", "AREA,Long,BBS\\LONG\\,\r\n",
       noOutput + "Long... \nIllegal function call in module TOLV0424 at address XXXX:XXXX\n",
       "tolv: Illegal function call: BBS\\LONG\\FILES.BBS:2 (" + w +
           "/BBS/LONG/FILES.BBS: a line longer than 32767 bytes)\n"},
      {"a configuration that ends inside a keyword", "NOFILE,*.BAK\r\nAREA,Uploads\r\n",
       "\nInput past end of file in module TOLV0424 at address XXXX:XXXX\n",
       "tolv: Input past end of file: TOLV.CFG:2 (" + w +
           "/TOLV.CFG: the file ends where more was expected)\n"},
  };
  WriteBytes(work / "BBS/notes.txt", "not a directory");
  WriteBytes(work / "BBS/LONG/FILES.BBS",
             "A.ZIP short\r\nB.ZIP " + std::string(32767, 'x') + "\r\n");
  for (const auto& c : cases) {
    WriteBytes(work / "TOLV.CFG", c.configuration);
    const auto before = Tree(work.path());
    TolvResult result = RunBounded(RunIn(work.path()));
    EXPECT_EQ(1, result.status) << c.what;
    EXPECT_EQ(kBanner + c.consoleEnd, MaskAddress(result.console)) << c.what;
    EXPECT_EQ(c.told, result.errors) << c.what;
    EXPECT_EQ(before, Tree(work.path())) << c.what;
  }
}

}  // namespace
}  // namespace tolv::testing
