// What a hostile or unlucky board puts where TOLV expects its files: devices, FIFOs,
// sockets and directories for FILES.BBS or the configuration, a symbolic link to a
// file outside the board, directories that cannot be read, no descriptors left. Each
// run must end with its report, never hang, and leave every file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

constexpr int kTimeout = 10;  // seconds: a run that takes longer has hung

TolvResult RunIn(const fs::path& directory, std::vector<std::string> arguments = {}) {
  TolvRun run;
  run.directory = directory;
  run.arguments = std::move(arguments);
  run.timeoutSeconds = kTimeout;
  return RunTolv(run);
}

// The run ended with the failure report of the message, and only with it. Standard
// error, where it says something, tells the same failure.
void ExpectFailure(const TolvResult& result, std::string_view message, const std::string& what) {
  EXPECT_FALSE(result.timedOut) << what << ": hung";
  EXPECT_EQ(1, result.status) << what << "\n" << result.console;
  const std::string report = "\n" + std::string(message) + " in module TOLV0424 at address ";
  std::size_t at = result.console.find(report);
  ASSERT_NE(std::string::npos, at) << what << "\n" << result.console;
  EXPECT_EQ(at + report.size() + 10, result.console.size()) << what << ": more after the report";
  if (!result.errors.empty()) {
    EXPECT_EQ(0u, result.errors.find("tolv: " + std::string(message))) << what << result.errors;
  }
}

struct Node {
  mode_t type = 0;
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  std::string linkTarget;
  bool operator==(const Node&) const = default;
};

// What stands at the path itself, a link not followed.
Node NodeAt(const fs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return Node{};
  Node node{info.st_mode & S_IFMT, info.st_rdev, info.st_ino, info.st_uid, {}};
  if (S_ISLNK(info.st_mode)) node.linkTarget = fs::read_symlink(path).string();
  return node;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A socket bound at the path; it stays there after the descriptor is closed.
bool MakeSocket(const fs::path& path) {
  const std::string name = path.string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.size() >= sizeof address.sun_path) return false;
  std::copy(name.begin(), name.end(), address.sun_path);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

enum class Kind { kFifo, kDirectory, kSocket, kZeroDevice, kLinkToDevice, kLinkToFifo };

struct Planted {
  Kind kind;
  const char* what;
};

constexpr Planted kPlanted[] = {
    {Kind::kFifo, "a FIFO"},
    {Kind::kDirectory, "a directory"},
    {Kind::kSocket, "a socket"},
    {Kind::kZeroDevice, "a character device (1, 5: zero)"},
    {Kind::kLinkToDevice, "a symbolic link to a character device"},
    {Kind::kLinkToFifo, "a symbolic link to a FIFO"},
};

// Plants the kind at the path; a device only where the test may make one (root).
bool Plant(Kind kind, const fs::path& path) {
  const fs::path beside = path.parent_path() / "NODE";
  switch (kind) {
    case Kind::kFifo:
      return ::mkfifo(path.c_str(), 0666) == 0;
    case Kind::kDirectory:
      return fs::create_directory(path);
    case Kind::kSocket:
      return MakeSocket(path);
    case Kind::kZeroDevice:
      return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    case Kind::kLinkToDevice:
      if (::mknod(beside.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) return false;
      fs::create_symlink("NODE", path);
      return true;
    case Kind::kLinkToFifo:
      if (::mkfifo(beside.c_str(), 0666) != 0) return false;
      fs::create_symlink("NODE", path);
      return true;
  }
  return false;
}

// FILES.BBS that is no regular file: refused before it is read or written, whatever
// the options; never a block on a FIFO, an endless read of a device, or a device node
// renamed over.
TEST(RefusedFiles, FilesBbsThatIsNoRegularFile) {
  for (const Planted& planted : kPlanted) {
    for (const char* options : {"", "/U", "/W", "/U/S/W", "/M/K/W"}) {
      const std::string what = std::string(planted.what) + " with \"" + options + "\"";
      TempDir work;
      const std::string config =
          "AVAIL,LIST.TXT\r\nMISSING,gone\r\nAREA,Uploads,UP\\," + std::string(options) + "\r\n";
      WriteBytes(work / "TOLV.CFG", config);
      WriteBytes(work / "UP/A.ZIP", "abc");
      if (!Plant(planted.kind, work.path() / "UP/FILES.BBS")) {
        GTEST_LOG_(INFO) << what << ": cannot be made here, left out";
        break;
      }
      const std::vector<std::string> names = NamesIn(work.path() / "UP");
      const Node files = NodeAt(work.path() / "UP/FILES.BBS");
      const Node node = NodeAt(work.path() / "UP/NODE");
      ExpectFailure(RunIn(work.path()), "Bad file mode", what);
      EXPECT_EQ(files, NodeAt(work.path() / "UP/FILES.BBS")) << what;
      EXPECT_EQ(node, NodeAt(work.path() / "UP/NODE")) << what;
      EXPECT_EQ(names, NamesIn(work.path() / "UP")) << what;
      EXPECT_EQ(config, ReadBytes(work / "TOLV.CFG")) << what;
      EXPECT_EQ("abc", ReadBytes(work / "UP/A.ZIP")) << what;
    }
  }
}

TEST(RefusedFiles, ConfigurationThatIsNoRegularFile) {
  for (const Planted& planted : kPlanted) {
    TempDir work;
    if (!Plant(planted.kind, work.path() / "TOLV.CFG")) {
      GTEST_LOG_(INFO) << planted.what << ": cannot be made here, left out";
      continue;
    }
    const Node node = NodeAt(work.path() / "TOLV.CFG");
    TolvResult result = RunIn(work.path());
    ExpectFailure(result, "Bad file mode", planted.what);
    EXPECT_EQ(0u, result.console.find("TOLV 90.04.24; File area listing utility\n\n"
                                      "Reading TOLV.CFG\n\nBad file mode"))
        << result.console;
    EXPECT_EQ(node, NodeAt(work.path() / "TOLV.CFG")) << planted.what;
  }
  // The system's own endless device, named as the configuration through a link.
  TempDir work;
  fs::create_symlink("/dev/zero", work.path() / "TOLV.CFG");
  ExpectFailure(RunIn(work.path()), "Bad file mode", "a symbolic link to /dev/zero");
  EXPECT_EQ((std::vector<std::string>{"TOLV.CFG"}), NamesIn(work.path()));
}

// A listing may be a device or a FIFO that something reads, but opening it never
// waits: a FIFO that no one reads fails the run.
TEST(RefusedFiles, ListingThatIsAFifo) {
  TempDir work;
  WriteBytes(work / "TOLV.CFG", "AVAIL,LIST.TXT\r\nNODATE\r\nAREA,Uploads,UP\\,\r\n");
  WriteBytes(work / "UP/FILES.BBS", "A.ZIP A file\r\n");
  WriteBytes(work / "UP/A.ZIP", "abc");
  ASSERT_EQ(0, ::mkfifo((work / "LIST.TXT").c_str(), 0666));
  ExpectFailure(RunIn(work.path()), "Device unavailable", "a FIFO no one reads");
  EXPECT_TRUE(fs::is_fifo(work / "LIST.TXT"));

  // With a reader, the listing goes through the FIFO.
  const std::string expected =
      "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n"
      "A.ZIP               3 A file\r\n";
  int reader = ::open((work / "LIST.TXT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread reading([&] {
    char block[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeout);
    bool writerSeen = false;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{reader, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      ssize_t got = ::read(reader, block, sizeof block);
      if (got > 0) {
        received.append(block, static_cast<std::size_t>(got));
        writerSeen = true;
      } else if (got == 0 && writerSeen) {
        break;
      } else if (got == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  });
  TolvResult result = RunIn(work.path());
  reading.join();
  ::close(reader);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(0, result.status) << result.console;
  EXPECT_EQ(expected, received);
  EXPECT_TRUE(fs::is_fifo(work / "LIST.TXT"));
}

// A listing on a device is written to the device, and the node stays as it is.
TEST(RefusedFiles, ListingOnADevice) {
  TempDir work;
  WriteBytes(work / "UP/FILES.BBS", "A.ZIP A file\r\n");
  WriteBytes(work / "UP/A.ZIP", "abc");
  std::vector<std::string> devices = {"/dev/null"};
  if (::mknod((work / "NULL").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    devices.push_back("NULL");
  for (const std::string& device : devices) {
    WriteBytes(work / "TOLV.CFG", "AVAIL," + device + "\r\nNODATE\r\nAREA,Uploads,UP\\,\r\n");
    const Node node = NodeAt(device == "NULL" ? work.path() / "NULL" : fs::path(device));
    TolvResult result = RunIn(work.path());
    EXPECT_FALSE(result.timedOut) << device;
    EXPECT_EQ(0, result.status) << device << "\n" << result.console;
    EXPECT_NE(std::string::npos, result.console.find("Writing " + device + " in ASCII\n"))
        << result.console;
    EXPECT_EQ(node, NodeAt(device == "NULL" ? work.path() / "NULL" : fs::path(device))) << device;
  }
  std::vector<std::string> names = {"TOLV.CFG", "UP"};
  if (devices.size() > 1) names.insert(names.begin(), "NULL");
  EXPECT_EQ(names, NamesIn(work.path()));
}

// A FILES.BBS that is a symbolic link is written through only when the link has the
// owner of the file it leads to: a link that someone planted in an upload directory
// must not let a root run rewrite a file outside the board.
TEST(RefusedFiles, LinkOwnedByAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root can give a link to another user";
  std::string why;
  std::optional<User> other = UnprivilegedUser(why);
  if (!other) GTEST_SKIP() << why;
  const std::string secret = "root:x:0:0:root:/root:/bin/bash\nz last\na first\n";
  struct Setup {
    const char* what;
    bool linkToOther;    // the link in the area belongs to the other user
    bool targetToOther;  // the file outside belongs to the other user
    bool chain;          // the area's link leads to the other user's link, then to the file
  };
  const Setup setups[] = {
      {"a link of another user to a file of root", true, false, false},
      {"a link of root to a file of another user", false, true, false},
      {"a link of root, through a link of another user, to a file of root", false, false, true},
  };
  for (const Setup& setup : setups) {
    for (const char* options : {"/U", "/W", "/U/S/W", "/K/W"}) {
      const std::string what = std::string(setup.what) + " with \"" + options + "\"";
      TempDir work;
      TempDir outside;
      WriteBytes(outside / "passwd", secret);
      SetModified(outside / "passwd", "2026-01-01 00:00:00");
      if (setup.targetToOther) GiveTree(outside.path(), *other);
      fs::path target = outside.path() / "passwd";
      if (setup.chain) {
        fs::create_symlink(target, outside.path() / "hop");
        ASSERT_EQ(0, ::lchown((outside / "hop").c_str(), other->uid, other->gid));
        target = outside.path() / "hop";
      }
      WriteBytes(work / "TOLV.CFG",
                 "AVAIL,LIST.TXT\r\nAREA,Uploads,UP\\," + std::string(options) + "\r\n");
      WriteBytes(work / "UP/NEW.ZIP", "new");
      fs::create_symlink(target, work.path() / "UP/FILES.BBS");
      if (setup.linkToOther) {
        ASSERT_EQ(0, ::lchown((work / "UP/FILES.BBS").c_str(), other->uid, other->gid));
      }
      const Node link = NodeAt(work.path() / "UP/FILES.BBS");
      const auto modified = fs::last_write_time(outside / "passwd");

      ExpectFailure(RunIn(work.path()), "Path/File access error", what);
      EXPECT_EQ(secret, ReadBytes(outside / "passwd")) << what;
      EXPECT_EQ(modified, fs::last_write_time(outside / "passwd")) << what;
      EXPECT_EQ(link, NodeAt(work.path() / "UP/FILES.BBS")) << what;
      EXPECT_EQ((std::vector<std::string>{"FILES.BBS", "NEW.ZIP"}), NamesIn(work.path() / "UP"))
          << what;
      std::vector<std::string> outsideNames = {"passwd"};
      if (setup.chain) outsideNames.insert(outsideNames.begin(), "hop");
      EXPECT_EQ(outsideNames, NamesIn(outside.path())) << what;
    }
  }

  // Link and file of one owner: written through, as ever.
  TempDir work;
  TempDir outside;
  WriteBytes(outside / "SHARED.BBS", "Z.ZIP last\r\nA.ZIP first\r\n");
  WriteBytes(work / "TOLV.CFG", "AVAIL,LIST.TXT\r\nAREA,Uploads,UP\\,/S/W\r\n");
  fs::create_directories(work.path() / "UP");
  fs::create_symlink(outside.path() / "SHARED.BBS", work.path() / "UP/FILES.BBS");
  GiveTree(outside.path(), *other);
  ASSERT_EQ(0, ::lchown((work / "UP/FILES.BBS").c_str(), other->uid, other->gid));
  TolvResult result = RunIn(work.path());
  EXPECT_EQ(0, result.status) << result.console;
  EXPECT_EQ("A.ZIP first\r\nZ.ZIP last\r\n", ReadBytes(outside / "SHARED.BBS"));
  EXPECT_TRUE(fs::is_symlink(work / "UP/FILES.BBS"));
}

// Nor may a link that another user planted make a root run read a file of its choice,
// which the listings would then show to every caller, or put a listing in the place of
// a file, or into a FIFO or device that it leads to. A link of root, of the run's own
// user or of its target's owner is followed as before.
TEST(RefusedFiles, LinkOfAnotherUserIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root can give a link to another user";
  std::string why;
  std::optional<User> other = UnprivilegedUser(why);
  if (!other) GTEST_SKIP() << why;
  const std::string secret = " secret text line\r\nroot:x:0:0:secret entry\r\n";
  const std::string files = "A.ZIP A file\r\n";
  const struct {
    const char* what;
    const char* link;    // in the board, the other user's unless `chain`
    const char* target;  // outside
    const char* options;
    bool chain;  // the board's link is root's, and leads through a link of the other user
  } cases[] = {
      {"FILES.BBS, a link of another user to a file of root", "UP/FILES.BBS", "secret", "", false},
      {"FILES.BBS, such a link, under \"/M\"", "UP/FILES.BBS", "secret", "/M", false},
      {"the listing, a link of another user to a file of root", "LIST.TXT", "secret", "", false},
      {"the listing, a link of root through a link of another user", "LIST.TXT", "secret", "",
       true},
      {"the listing, a link of another user to a FIFO of root", "LIST.TXT", "PIPE", "", false},
  };
  for (const auto& c : cases) {
    TempDir work;
    TempDir outside;
    WriteBytes(outside / "secret", secret);
    fs::permissions(outside / "secret", fs::perms::owner_read | fs::perms::owner_write);
    SetModified(outside / "secret", "2026-01-01 00:00:00");
    ASSERT_EQ(0, ::mkfifo((outside / "PIPE").c_str(), 0600));
    WriteBytes(work / "TOLV.CFG",
               "AVAIL,LIST.TXT\r\nLONGNAMES\r\nMISSING,gone \r\n"
               "AREA,Uploads,UP\\," +
                   std::string(c.options) + "\r\n");
    if (std::string_view(c.link) != "UP/FILES.BBS") WriteBytes(work / "UP/FILES.BBS", files);
    WriteBytes(work / "UP/A.ZIP", "abc");
    fs::path target = outside.path() / c.target;
    if (c.chain) {
      fs::create_symlink(target, outside.path() / "hop");
      ASSERT_EQ(0, ::lchown((outside / "hop").c_str(), other->uid, other->gid));
      target = outside.path() / "hop";
    }
    fs::create_symlink(target, work.path() / c.link);
    if (!c.chain) {
      ASSERT_EQ(0, ::lchown((work / c.link).c_str(), other->uid, other->gid));
    }
    const Node link = NodeAt(work.path() / c.link);
    const auto modified = fs::last_write_time(outside / "secret");
    // A reader on the FIFO, so that a listing could be written into it.
    int reader = ::open((outside / "PIPE").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    TolvResult result = RunIn(work.path());
    ExpectFailure(result, "Path/File access error", c.what);
    EXPECT_NE(std::string::npos, result.errors.find(" is a link whose owner is neither root"))
        << c.what << ": " << result.errors;
    char block[4096];
    EXPECT_GE(0, ::read(reader, block, sizeof block)) << c.what << ": the FIFO was written";
    ::close(reader);
    EXPECT_EQ(secret, ReadBytes(outside / "secret")) << c.what;
    EXPECT_EQ(modified, fs::last_write_time(outside / "secret")) << c.what;
    EXPECT_EQ(link, NodeAt(work.path() / c.link)) << c.what;
    std::vector<std::string> names = {"LIST.TXT", "TOLV.CFG", "UP"};
    if (std::string_view(c.link) != "LIST.TXT") names.erase(names.begin());
    EXPECT_EQ(names, NamesIn(work.path())) << c.what << ": no listing from a failed run";
  }

  // The other user's link to a file of theirs is theirs to point: read, and written
  // through, from a root run.
  TempDir work;
  TempDir outside;
  WriteBytes(outside / "SHARED.BBS", files);
  WriteBytes(outside / "OTHER.TXT", "old listing");
  GiveTree(outside.path(), *other);
  WriteBytes(work / "TOLV.CFG", "AVAIL,LIST.TXT\r\nNODATE\r\nAREA,Uploads,UP\\,\r\n");
  WriteBytes(work / "UP/A.ZIP", "abc");
  fs::create_symlink(outside.path() / "SHARED.BBS", work.path() / "UP/FILES.BBS");
  fs::create_symlink(outside.path() / "OTHER.TXT", work.path() / "LIST.TXT");
  ASSERT_EQ(0, ::lchown((work / "UP/FILES.BBS").c_str(), other->uid, other->gid));
  ASSERT_EQ(0, ::lchown((work / "LIST.TXT").c_str(), other->uid, other->gid));
  TolvResult result = RunIn(work.path());
  EXPECT_EQ(0, result.status) << result.console << result.errors;
  const std::string listing =
      "\r\nTOLV 90.04.24; File area listing utility\r\n\r\n"
      "A.ZIP               3 A file\r\n";
  EXPECT_EQ(listing, ReadBytes(outside / "OTHER.TXT"));
  EXPECT_TRUE(fs::is_symlink(work / "LIST.TXT"));

  // A run of another user reads through a link of its own, to a file of root.
  TempDir own;
  WriteBytes(own / "SHARED.BBS", files);
  WriteBytes(own / "TOLV.CFG", "AVAIL,LIST.TXT\r\nNODATE\r\nAREA,Uploads,UP\\,\r\n");
  WriteBytes(own / "UP/A.ZIP", "abc");
  fs::create_symlink(own.path() / "SHARED.BBS", own.path() / "UP/FILES.BBS");
  GiveTree(own.path(), *other);
  ASSERT_EQ(0, ::chown((own / "SHARED.BBS").c_str(), 0, 0));
  TolvRun run;
  run.directory = own.path();
  run.user = other;
  run.timeoutSeconds = kTimeout;
  result = RunTolv(run);
  EXPECT_EQ(0, result.status) << result.console << result.errors;
  EXPECT_EQ(listing, ReadBytes(own / "LIST.TXT"));

  // And to its standard output, a pipe that root made, through the links of the system
  // (/dev/stdout, root's) and of the process (/proc/self/fd/1, its own).
  WriteBytes(own / "TOLV.CFG", "AVAIL,/dev/stdout\r\nNODATE\r\nAREA,Uploads,UP\\,\r\n");
  result = RunTolv(run);
  EXPECT_EQ(0, result.status) << result.console << result.errors;
  EXPECT_NE(std::string::npos, result.console.find(listing)) << result.console;
}

// A directory that exists but cannot be read is no empty directory: its area ends the
// run before anything of it is written (its DIRHEADER included), and FILES.BBS stays
// as it was. Root reads every directory, so these run as an unprivileged user.
TEST(RefusedFiles, DirectoryThatCannotBeRead) {
  std::string why;
  std::optional<User> user = UnprivilegedUser(why);
  if (!user) GTEST_SKIP() << why;
  const std::string files = "A.ZIP First file\r\nB.ZIP Second file\r\n";
  const struct {
    const char* what;
    const char* areaPath;
    const char* closedDirectory;
    fs::perms permissions;
  } cases[] = {
      {"a directory that may be searched but not read", "UP\\", "UP",
       fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
           fs::perms::others_exec},
      {"a directory of mode 000", "UP\\", "UP", fs::perms::none},
      {"a path through a directory of mode 000", "SUB\\UP\\", "SUB", fs::perms::none},
  };
  for (const auto& c : cases) {
    for (const char* options : {"/M/K/W", "/U/K/W", ""}) {
      const std::string what = std::string(c.what) + " with \"" + options + "\"";
      TempDir work;
      fs::permissions(work.path(),
                      fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
      std::string folder(c.areaPath);
      for (char& ch : folder)
        if (ch == '\\') ch = '/';
      WriteBytes(work / "TOLV.CFG", std::string("AVAIL,LIST.TXT\r\nMISSING,gone\r\n") +
                                        "DIRHEADER,,Header of !E\r\n" + "AREA,Open,OPEN\\,\r\n" +
                                        "AREA,Closed," + c.areaPath + "," + options + "\r\n");
      WriteBytes(work / "OPEN/FILES.BBS", "O.ZIP Open file\r\n");
      WriteBytes(work / (folder + "FILES.BBS"), files);
      WriteBytes(work / (folder + "A.ZIP"), "a");
      WriteBytes(work / (folder + "B.ZIP"), "b");
      GiveTree(work.path(), *user);
      fs::permissions(work.path() / c.closedDirectory, c.permissions);

      TolvRun run;
      run.directory = work.path();
      run.user = user;
      run.timeoutSeconds = kTimeout;
      TolvResult result = RunTolv(run);
      ExpectFailure(result, "Path/File access error", what);
      EXPECT_NE(std::string::npos, result.console.find("\nClosed... \nPath/File access error"))
          << what << result.console;
      fs::permissions(work.path() / c.closedDirectory, fs::perms::owner_all);
      EXPECT_EQ(files, ReadBytes(work / (folder + "FILES.BBS"))) << what;
      EXPECT_EQ((std::vector<std::string>{"A.ZIP", "B.ZIP", "FILES.BBS"}),
                NamesIn(work.path() / folder))
          << what;
      // Nothing of the area reached the listing, if a failed run leaves one at all.
      if (fs::exists(work / "LIST.TXT")) {
        std::string listing = ReadBytes(work / "LIST.TXT");
        EXPECT_NE(std::string::npos, listing.find("Header of Open")) << what;
        EXPECT_EQ(std::string::npos, listing.find("Header of Closed")) << what;
      }
    }
  }
}

// The configuration in a directory that cannot be searched is refused access; it is
// not a missing file.
TEST(RefusedFiles, ConfigurationBehindADirectoryOfMode000) {
  std::string why;
  std::optional<User> user = UnprivilegedUser(why);
  if (!user) GTEST_SKIP() << why;
  TempDir work;
  fs::permissions(work.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  WriteBytes(work / "SUB/TOLV.CFG", "AVAIL,LIST.TXT\r\n");
  GiveTree(work.path(), *user);
  fs::permissions(work.path() / "SUB", fs::perms::none);
  TolvRun run;
  run.directory = work.path();
  run.arguments = {"SUB/TOLV.CFG"};
  run.user = user;
  run.timeoutSeconds = kTimeout;
  ExpectFailure(RunTolv(run), "Path/File access error", "SUB of mode 000");
  fs::permissions(work.path() / "SUB", fs::perms::owner_all);
  EXPECT_EQ((std::vector<std::string>{"TOLV.CFG"}), NamesIn(work.path() / "SUB"));
}

// No descriptor left to read the area's directory: "Too many files", and the area's
// FILES.BBS untouched, not read as an empty directory.
TEST(RefusedFiles, NoDescriptorLeftForTheDirectory) {
#ifdef TOLV_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own under so low a limit";
#endif
  TempDir work;
  const std::string files = "A.ZIP First file\r\nB.ZIP Second file\r\n";
  WriteBytes(work / "TOLV.CFG", "AVAIL,LIST.TXT\r\nAREA,Uploads,UP\\,/K/W\r\n");
  WriteBytes(work / "UP/FILES.BBS", files);
  WriteBytes(work / "UP/A.ZIP", "a");
  TolvRun run;
  run.directory = work.path();
  run.timeoutSeconds = kTimeout;
  // Standard input, output and error, then the listing: the directory finds none free.
  run.openFileLimit = 4;
  ExpectFailure(RunTolv(run), "Too many files", "a limit of 4 descriptors");
  EXPECT_EQ(files, ReadBytes(work / "UP/FILES.BBS"));
  EXPECT_EQ((std::vector<std::string>{"A.ZIP", "FILES.BBS"}), NamesIn(work.path() / "UP"));
}

}  // namespace
}  // namespace tolv::testing
