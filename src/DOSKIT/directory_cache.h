// The directories of the run as DOS saw them: every existing component of a path is
// found without regard to letter case, every ordinary file has an upper-case 8.3 name,
// and a directory is read once and kept until TOLV writes into it. Every failure here
// is an errno value in the result, 0 when there is none.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DOSKIT/local_time.h"
#include "DOSKIT/worker_pool.h"

struct stat;

namespace tolv {

/// Size and last-write time of a file, in local time with the real year.
struct FileStatus {
  std::int64_t size = 0;
  std::int64_t modified = 0;  // the last-write time in seconds since 1970, UTC
  int year = 1980;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// One ordinary file: a regular file, or a symbolic link to one, whose name does not
/// begin with ".".
struct DirectoryEntry {
  std::string realName;
  std::string dosName;
  std::array<char, 11> image{};      // dosName as an 11-byte pattern image
  std::optional<FileStatus> status;  // read when first needed
};

class DirectoryListing;

/// A directory read, or why it could not be.
struct ListingResult {
  std::shared_ptr<DirectoryListing> listing;  // null on error
  int error = 0;
};

/// What one reading of a directory found.
class DirectoryListing {
 public:
  /// Reads the directory at the host path. The listing keeps the directory open, one
  /// descriptor, to ask its files' sizes and dates; one read ahead (`keepOpen` false)
  /// gives it back at once and takes it again when it is used (TakeDirectoryAgain).
  static ListingResult Read(std::string hostPath, bool keepOpen = true);
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  const std::string& hostPath() const { return hostPath_; }

  /// The ordinary files, in ascending byte order of their DOS names.
  const std::vector<DirectoryEntry>& files() const { return files_; }

  /// The file whose DOS name has this 11-byte image.
  std::optional<std::size_t> FindImage(const std::array<char, 11>& image) const;

  /// The files whose real name equals the given name, letter case ignored, in order,
  /// into `matches`.
  void FindRealName(std::string_view name, std::vector<std::size_t>& matches) const;

  /// Any entry of the directory (file, directory, hidden or not): the exact name if it
  /// exists, otherwise the case-insensitive match that sorts first in byte order.
  std::optional<std::string> MatchName(std::string_view name) const;

  /// All names of the directory, hidden ones included, in no particular order.
  const std::vector<std::string>& allNames() const { return allNames_; }

  /// Size and date of a file, read from the file system on first need.
  const FileStatus& Status(std::size_t index);
  /// Sizes and dates are read again when next asked for; the names stay.
  void ForgetStatuses();

  /// For the reading of many sizes and dates at once, on several threads (FoundFiles):
  /// whether the file's are known, what the system says of the file (false when it
  /// is gone), and the size and date kept of that answer, or of none. Status then
  /// gives them without asking again.
  bool HasStatus(std::size_t index) const { return files_[index].status.has_value(); }
  bool AskStatus(std::size_t index, struct stat& info) const noexcept;
  void KeepStatus(std::size_t index, const struct stat* info, const LocalTimeTurn& turn) noexcept;

  /// A listing read ahead opens its directory again, to be used: false when it cannot,
  /// or when the directory is no longer as it was read (another inode, or a change or
  /// modification time that moved: a name came, went or was renamed meanwhile; or a
  /// link that now leads to a regular file, or no longer does).
  bool TakeDirectoryAgain();

 private:
  struct OpenDirectory;
  /// The directory as it stood right before it was read.
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;  // the modification and change times, in nanoseconds
    std::int64_t changed = 0;
    bool operator==(const Identity&) const = default;
  };

  explicit DirectoryListing(std::string hostPath);
  int ReadEntries(bool keepOpen);

  void AssignDosNames();
  /// When a file came into the directory, in seconds and nanoseconds.
  struct Arrival {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    auto operator<=>(const Arrival&) const = default;
  };
  /// True when file a came into the directory before file b: by birth time, else by
  /// change time, then by real name. `arrivals` keeps what was asked of the system.
  bool ArrivedBefore(std::size_t a, std::size_t b,
                     std::vector<std::optional<Arrival>>& arrivals) const;
  Arrival ArrivalOf(const std::string& realName) const;

  std::string hostPath_;
  std::unique_ptr<OpenDirectory> open_;
  int directoryFd_ = -1;  // the file sizes and dates are asked relative to it
  std::optional<Identity> identity_;
  // Read ahead: the links among the names, and whether each led to a regular file.
  std::vector<std::pair<std::string, bool>> links_;
  // Sorted, and the case-insensitive map made, on the first need of MatchName: most
  // directories are never asked for a name in other letter case.
  mutable std::vector<std::string> allNames_;
  mutable std::unordered_map<std::string, std::string> firstByUpperName_;
  mutable bool upperNamesBuilt_ = false;
  std::vector<DirectoryEntry> files_;
  // Open addressing over the files: each slot holds a file's place + 1, or 0.
  std::vector<std::uint32_t> byImage_;
  std::vector<std::uint32_t> byUpperRealName_;
};

/// A DOS file name resolved to the host: where to open or create it.
struct ResolvedFile {
  /// 0; ENOENT or ENOTDIR when a directory of the path does not exist or is not one;
  /// EISDIR when the name ends in a separator or names "." or ".."; ENAMETOOLONG for
  /// a component longer than 255 bytes; the errno of a directory of the path that
  /// cannot be searched (EACCES), or read where a name must be found in other letter
  /// case.
  int error = 0;
  bool exists = false;    // hostPath names an existing entry; else the file is new
  std::string hostPath;   // directory + "/" + fileName
  std::string directory;  // canonical host path of the containing directory
  std::string fileName;   // the name on disk, or as written for a new file
  // ENOENT or ENOTDIR: the component of the path that is missing or not a directory,
  // and the host directory it was looked for in.
  std::string failedComponent;
  std::string failedIn;
};

/// A DOS directory resolved to the host.
struct ResolvedDirectory {
  int error = 0;  // 0, or ENOENT / ENOTDIR / ENAMETOOLONG, or why a directory of the
                  // path could not be searched or read (EACCES, EIO, EMFILE)
  std::string hostPath;
  std::string failedComponent;  // as for ResolvedFile
  std::string failedIn;
};

class DirectoryCache {
 public:
  /// `keptListings` bounds the memory: the listings of that many directories are kept
  /// (and one read ahead). Without a pool of workers, all is done on the calling thread.
  explicit DirectoryCache(std::size_t keptListings = 2);
  explicit DirectoryCache(WorkerPool& workers, std::size_t keptListings = 2);
  ~DirectoryCache();
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  WorkerPool& workers() { return workers_; }

  /// Resolves a DOS path of a directory ("C:\BBS\UP\", "UP", "" for the current one).
  /// The result stays valid as long as the cache.
  const ResolvedDirectory& ResolveDirectory(std::string_view dosDirectory);

  /// Resolves a DOS file name to the host path to open or create.
  ResolvedFile ResolveFile(std::string_view dosName);

  /// The listing of a resolved directory, read on first need.
  ListingResult Listing(const std::string& hostDirectory);
  /// True when the listing is the one of the last Listing call and still kept: a
  /// search may go on with it without asking again.
  bool IsLastUsed(const DirectoryListing* listing) const {
    return !listings_.empty() && listings_.front().get() == listing;
  }

  /// Drops what is kept of a directory: TOLV has created or replaced a file in it.
  /// A reading ahead of it is dropped too, under whatever path it was read.
  void Forget(const std::string& hostDirectory);
  /// TOLV has written into a file of the directory that was there already: the names
  /// stay as they are, but sizes and dates are read again; a reading ahead of it is
  /// dropped.
  void ForgetStatuses(const std::string& hostDirectory);

  /// A worker reads the directory, so that the next Listing of it finds it read. Nothing
  /// when the pool has no thread, or the directory is kept already. The listing read
  /// ahead is used only while the directory is as it was read (TakeDirectoryAgain); a
  /// directory that changed, or that the worker could not read, is read again when it
  /// is needed, so a failure to read it comes where it always came. One directory is
  /// read ahead at a time: another one drops the first.
  void ReadAhead(const std::string& hostDirectory);
  /// Waits until the worker is done with the reading ahead: from then on no worker
  /// holds a descriptor. The listing stays for the next Listing of the directory.
  void FinishReadAhead();
  /// Forgets what was read ahead.
  void DropReadAhead();
  /// Before a fork: the reading ahead is finished and the workers' threads ended, so
  /// the process has a single thread.
  void EndThreads();

 private:
  struct ReadingAhead;
  bool ReadsAhead(const std::string& hostDirectory) const;

  WorkerPool ownWorkers_{0};
  WorkerPool& workers_;
  std::unique_ptr<ReadingAhead> ahead_;
  std::string currentDirectory_;
  std::size_t keptListings_;
  std::list<std::shared_ptr<DirectoryListing>> listings_;  // most recently used first
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, ResolvedDirectory, TextHash, std::equal_to<>> resolved_;
};

}  // namespace tolv
