#include "DOSKIT/directory_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DOSKIT/dos_names.h"
#include "DOSKIT/worker_pool.h"
#include "support/temp_dir.h"

namespace tolv {
namespace {

namespace fs = std::filesystem;
using testing::SetModified;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::string> RealNames(const DirectoryListing& listing) {
  std::vector<std::string> names;
  for (const DirectoryEntry& file : listing.files()) names.push_back(file.realName);
  return names;
}

// What was read of a directory is used later only while the directory is as it was
// read: a name that came, went or was renamed, another directory in its place, other
// permission bits, each makes it read again. Its time is set back first, so that a
// change shows even within one tick of the clock that dates it.
struct Change {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::vector<std::string> names;  // what the directory then holds
  bool unchanged;
  std::function<void(const fs::path&)> before = {};  // made before it is read
};

// A link of the directory to L.ZIP in a folder beside it, with or without that file.
void LinkToAFileBeside(const fs::path& directory, bool withTheFile) {
  fs::create_directories(directory);
  fs::create_symlink("../ELSEWHERE/L.ZIP", directory / "LINK.ZIP");
  if (withTheFile) WriteBytes(directory.parent_path() / "ELSEWHERE/L.ZIP", "l");
}

std::vector<Change> Changes() {
  return {
      {"nothing", [](const fs::path&) {}, {"A.ZIP", "B.ZIP"}, true},
      {"a file whose bytes changed",
       [](const fs::path& d) { WriteBytes(d / "A.ZIP", "longer"); },
       {"A.ZIP", "B.ZIP"},
       true},
      {"a file added",
       [](const fs::path& d) { WriteBytes(d / "C.ZIP", "c"); },
       {"A.ZIP", "B.ZIP", "C.ZIP"},
       false},
      {"a file removed", [](const fs::path& d) { fs::remove(d / "A.ZIP"); }, {"B.ZIP"}, false},
      {"a file renamed",
       [](const fs::path& d) { fs::rename(d / "B.ZIP", d / "D.ZIP"); },
       {"A.ZIP", "D.ZIP"},
       false},
      {"a hidden temporary file that came and went",
       [](const fs::path& d) {
         WriteBytes(d / ".FILES.BBS.tolv-abcdef", "x");
         fs::remove(d / ".FILES.BBS.tolv-abcdef");
       },
       {"A.ZIP", "B.ZIP"},
       false},
      {"other permission bits",
       [](const fs::path& d) { fs::permissions(d, fs::perms::owner_all); },
       {"A.ZIP", "B.ZIP"},
       false},
      {"another directory in its place",
       [](const fs::path& d) {
         fs::rename(d, d.string() + ".old");
         WriteBytes(d / "E.ZIP", "e");
       },
       {"E.ZIP"},
       false},
      // Where a link leads is no change of the directory.
      {"a link whose file came",
       [](const fs::path& d) { WriteBytes(d.parent_path() / "ELSEWHERE/L.ZIP", "l"); },
       {"A.ZIP", "B.ZIP", "LINK.ZIP"},
       false,
       [](const fs::path& d) { LinkToAFileBeside(d, false); }},
      {"a link whose file went",
       [](const fs::path& d) { fs::remove(d.parent_path() / "ELSEWHERE/L.ZIP"); },
       {"A.ZIP", "B.ZIP"},
       false,
       [](const fs::path& d) { LinkToAFileBeside(d, true); }},
  };
}

void MakeAreaDirectory(const fs::path& directory) {
  WriteBytes(directory / "A.ZIP", "a");
  WriteBytes(directory / "B.ZIP", "b");
  SetModified(directory, "2001-02-03 04:05:06");
}

TEST(DirectoryListing, ReadAheadIsTakenAgainOnlyWhileUnchanged) {
  for (const Change& change : Changes()) {
    SCOPED_TRACE(change.what);
    TempDir folder;
    const fs::path directory = folder.path() / "AREA";
    if (change.before) change.before(directory);
    MakeAreaDirectory(directory);
    ListingResult ahead = DirectoryListing::Read(directory.string(), false);
    ASSERT_TRUE(ahead.listing);
    change.make(directory);
    EXPECT_EQ(change.unchanged, ahead.listing->TakeDirectoryAgain());
    if (!change.unchanged) continue;
    // Taken again, it asks the sizes and dates of its files as any listing does.
    auto found = ahead.listing->FindImage(ParseDosPattern("A.ZIP").image);
    ASSERT_TRUE(found);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(directory / "A.ZIP")),
              ahead.listing->Status(*found).size);
  }
}

// Whatever the workers, and whether a worker came to it or not, a directory read ahead
// gives the next Listing the directory as it is at that moment.
TEST(DirectoryCache, ListingAfterAReadAheadIsTheDirectoryAsItIsThen) {
  for (std::size_t threads : {0, 1, 8}) {
    for (const Change& change : Changes()) {
      SCOPED_TRACE(std::string(change.what) + ", " + std::to_string(threads) + " workers");
      TempDir folder;
      const fs::path directory = folder.path() / "AREA";
      if (change.before) change.before(directory);
      MakeAreaDirectory(directory);
      WorkerPool workers(threads);
      DirectoryCache cache(workers);
      const std::string host = cache.ResolveDirectory(directory.string() + "/").hostPath;
      cache.ReadAhead(host);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      cache.FinishReadAhead();
      change.make(directory);
      ListingResult read = cache.Listing(host);
      ASSERT_TRUE(read.listing) << read.error;
      EXPECT_EQ(change.names, RealNames(*read.listing));
    }
  }
}

// What a worker could not read is read again when it is needed, and met then: a
// directory made after the reading ahead is found, one that is still not there fails
// as a reading then fails.
TEST(DirectoryCache, AReadAheadThatFailedIsReadAgainWhenNeeded) {
  for (std::size_t threads : {0, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " workers");
    TempDir folder;
    WorkerPool workers(threads);
    DirectoryCache cache(workers);
    const std::string later = (folder.path() / "LATER").string();
    const std::string never = (folder.path() / "NEVER").string();
    cache.ReadAhead(later);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cache.FinishReadAhead();
    WriteBytes(fs::path(later) / "NEW.ZIP", "new");
    ListingResult read = cache.Listing(later);
    ASSERT_TRUE(read.listing) << read.error;
    EXPECT_EQ(std::vector<std::string>{"NEW.ZIP"}, RealNames(*read.listing));

    cache.ReadAhead(never);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ENOENT, cache.Listing(never).error);
  }
}

}  // namespace
}  // namespace tolv
