#include "DOSKIT/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <numeric>

#include "DOSKIT/dos_names.h"
#include "DOSKIT/dos_paths.h"
#include "DOSKIT/host_paths.h"

namespace tolv {
namespace {

constexpr std::size_t kLongestComponent = 255;

bool IsOrdinaryFile(const std::string& directory, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status;
  return ::stat(JoinPath(directory, entry.d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Sorts the entries by a key through a permutation of indexes, so each entry is moved
// once instead of at every exchange of the sort.
template <typename Key>
void SortEntries(std::vector<DirectoryEntry>& files, Key key) {
  std::vector<std::uint32_t> order(files.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return key(files[a]) < key(files[b]); });
  std::vector<DirectoryEntry> sorted;
  sorted.reserve(files.size());
  for (std::uint32_t index : order) sorted.push_back(std::move(files[index]));
  files = std::move(sorted);
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

// The directory as the system keeps it open: the stream of the reading itself, whose
// descriptor is then the only one the listing needs, or the descriptor a listing read
// ahead takes again.
struct DirectoryListing::OpenDirectory {
  DIR* stream = nullptr;
  int fd = -1;

  OpenDirectory() = default;
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  ~OpenDirectory() {
    if (stream != nullptr)
      ::closedir(stream);
    else if (fd >= 0)
      ::close(fd);
  }
};

DirectoryListing::DirectoryListing(std::string hostPath) : hostPath_(std::move(hostPath)) {}

DirectoryListing::~DirectoryListing() = default;

ListingResult DirectoryListing::Read(std::string hostPath, bool keepOpen) {
  ListingResult result;
  std::shared_ptr<DirectoryListing> listing(new DirectoryListing(std::move(hostPath)));
  result.error = listing->ReadEntries(keepOpen);
  if (result.error == 0) result.listing = std::move(listing);
  return result;
}

int DirectoryListing::ReadEntries(bool keepOpen) {
  auto open = std::make_unique<OpenDirectory>();
  DIR* directory = open->stream = ::opendir(hostPath_.c_str());
  if (directory == nullptr) return errno;
  directoryFd_ = ::dirfd(directory);
  struct stat self;
  if (::fstat(directoryFd_, &self) == 0)
    identity_ =
        Identity{self.st_dev, self.st_ino, Nanoseconds(self.st_mtim), Nanoseconds(self.st_ctim)};
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    allNames_.emplace_back(name);
    if (name.front() != '.' && IsOrdinaryFile(hostPath_, *entry))
      files_.push_back(DirectoryEntry{std::string(name), {}, {}, {}});
  }
  if (error != 0) return error;
  std::sort(allNames_.begin(), allNames_.end());
  AssignDosNames();
  if (keepOpen) {
    open_ = std::move(open);
  } else {
    directoryFd_ = -1;
  }
  return 0;
}

bool DirectoryListing::TakeDirectoryAgain() {
  if (open_ || !identity_) return static_cast<bool>(open_);
  auto open = std::make_unique<OpenDirectory>();
  open->fd = ::open(hostPath_.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (open->fd < 0) return false;
  struct stat now;
  if (::fstat(open->fd, &now) != 0 || Identity{now.st_dev, now.st_ino, Nanoseconds(now.st_mtim),
                                               Nanoseconds(now.st_ctim)} != *identity_)
    return false;
  directoryFd_ = open->fd;
  open_ = std::move(open);
  return true;
}

// Each file wants its own upper-cased name when that is a valid 8.3 name, then the
// aliases made from its own real name, attempt after attempt; without a collision it
// gets the first of them. When several files want one name, the file that came into
// the directory first gets it and the others go on to their next candidate, so a new
// upload never takes the name, and with it the FILES.BBS entry, of a file that was
// there before it. Only the files of a collision are asked when they arrived.
void DirectoryListing::AssignDosNames() {
  const std::size_t count = files_.size();
  std::vector<std::string> ownNames(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string upper = UpperCaseAscii(files_[i].realName);
    if (IsValidDosName(upper)) ownNames[i] = std::move(upper);
  }
  auto candidate = [&](std::size_t file, int attempt) {
    if (ownNames[file].empty()) return DosAlias(files_[file].realName, attempt);
    return attempt == 0 ? ownNames[file] : DosAlias(files_[file].realName, attempt - 1);
  };

  std::unordered_map<std::string, std::size_t> holders;
  holders.reserve(count * 2);
  std::vector<int> attempts(count, 0);
  std::vector<std::optional<Arrival>> arrivals;  // asked for the files of collisions only
  for (std::size_t next = 0; next < count; ++next) {
    std::size_t placing = next;
    for (;;) {
      auto [slot, free] = holders.try_emplace(candidate(placing, attempts[placing]), placing);
      if (free) break;
      // The later arrival moves on; a holder that arrived later gives the name up.
      std::size_t holder = slot->second;
      if (ArrivedBefore(placing, holder, arrivals)) {
        slot->second = placing;
        placing = holder;
      }
      ++attempts[placing];
    }
  }
  for (auto& [name, file] : holders) files_[file].dosName = name;

  SortEntries(files_, [](const DirectoryEntry& e) -> const std::string& { return e.dosName; });
  byImage_.reserve(files_.size());
  byUpperRealName_.reserve(files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    files_[i].image = ParseDosPattern(files_[i].dosName).image;
    byImage_.emplace(std::string(files_[i].image.data(), 11), i);
    byUpperRealName_.emplace(UpperCaseAscii(files_[i].realName), i);
  }
}

bool DirectoryListing::ArrivedBefore(std::size_t a, std::size_t b,
                                     std::vector<std::optional<Arrival>>& arrivals) const {
  if (arrivals.empty()) arrivals.resize(files_.size());
  for (std::size_t file : {a, b}) {
    if (!arrivals[file]) arrivals[file] = ArrivalOf(files_[file].realName);
  }
  if (*arrivals[a] != *arrivals[b]) return *arrivals[a] < *arrivals[b];
  return files_[a].realName < files_[b].realName;
}

// Nothing an uploader chooses (a name, a modification time) decides: the birth of the
// directory entry, a link's own included, or where the file system keeps no birth
// time, its last change. A file that is gone comes last.
DirectoryListing::Arrival DirectoryListing::ArrivalOf(const std::string& realName) const {
  const int at = directoryFd_ >= 0 ? directoryFd_ : AT_FDCWD;
  const std::string name = directoryFd_ >= 0 ? realName : JoinPath(hostPath_, realName);
  struct statx info;
  if (::statx(at, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &info) == 0) {
    const statx_timestamp& time = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
    return Arrival{time.tv_sec, time.tv_nsec};
  }
  struct stat status;
  if (::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
    return Arrival{status.st_ctim.tv_sec, static_cast<std::uint32_t>(status.st_ctim.tv_nsec)};
  return Arrival{INT64_MAX, 0};
}

std::optional<std::size_t> DirectoryListing::FindImage(const std::array<char, 11>& image) const {
  auto found = byImage_.find(std::string(image.data(), 11));
  if (found == byImage_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::size_t> DirectoryListing::FindRealName(std::string_view name) const {
  std::vector<std::size_t> matches;
  auto [first, last] = byUpperRealName_.equal_range(UpperCaseAscii(name));
  for (auto it = first; it != last; ++it) matches.push_back(it->second);
  std::sort(matches.begin(), matches.end());
  return matches;
}

std::optional<std::string> DirectoryListing::MatchName(std::string_view name) const {
  if (std::binary_search(allNames_.begin(), allNames_.end(), name)) return std::string(name);
  if (!upperNamesBuilt_) {
    for (const std::string& entry : allNames_)
      firstByUpperName_.emplace(UpperCaseAscii(entry), entry);
    upperNamesBuilt_ = true;
  }
  auto found = firstByUpperName_.find(UpperCaseAscii(name));
  if (found == firstByUpperName_.end()) return std::nullopt;
  return found->second;
}

// A file that vanished since the directory was read keeps size 0 and the zero date, as
// a damaged directory entry did.
void DirectoryListing::KeepStatus(std::size_t index, const struct stat* info,
                                  const LocalTimeTurn& turn) noexcept {
  FileStatus status;
  if (info != nullptr) {
    status.size = static_cast<std::int64_t>(info->st_size);
    status.modified = static_cast<std::int64_t>(info->st_mtime);
    std::tm local{};
    if (turn.Convert(status.modified, local)) {
      status.year = local.tm_year + 1900;
      status.month = local.tm_mon + 1;
      status.day = local.tm_mday;
      status.hour = local.tm_hour;
      status.minute = local.tm_min;
      status.second = local.tm_sec;
    }
  }
  files_[index].status = status;
}

// Asked relative to the open directory.
bool DirectoryListing::AskStatus(std::size_t index, struct stat& info) const noexcept {
  return ::fstatat(directoryFd_, files_[index].realName.c_str(), &info, 0) == 0;
}

const FileStatus& DirectoryListing::Status(std::size_t index) {
  DirectoryEntry& file = files_.at(index);
  if (!file.status) {
    struct stat info;
    bool known = AskStatus(index, info);
    KeepStatus(index, known ? &info : nullptr, LocalTimeTurn());
  }
  return *file.status;
}

void DirectoryListing::ForgetStatuses() {
  for (DirectoryEntry& file : files_) file.status.reset();
}

// A directory read by a worker. What it finds, a failure included, stays here: the
// run's thread looks at it when it needs the directory.
struct DirectoryCache::ReadingAhead final : WorkerPool::Job {
  std::string hostPath;
  ListingResult result;

  void Run() noexcept override {
    try {
      result = DirectoryListing::Read(hostPath, false);
    } catch (...) {
      // Out of memory: the run's thread reads the directory itself, and meets it there.
      result = ListingResult{nullptr, ENOMEM};
    }
  }
};

DirectoryCache::DirectoryCache(std::size_t keptListings)
    : DirectoryCache(ownWorkers_, keptListings) {}

DirectoryCache::DirectoryCache(WorkerPool& workers, std::size_t keptListings)
    : workers_(workers),
      currentDirectory_(CurrentDirectory()),
      keptListings_(std::max<std::size_t>(1, keptListings)) {}

DirectoryCache::~DirectoryCache() { DropReadAhead(); }

ResolvedDirectory DirectoryCache::ResolveDirectory(std::string_view dosDirectory) {
  std::string key(dosDirectory);
  if (auto found = resolved_.find(key); found != resolved_.end()) return found->second;

  DosPath path = SplitDosPath(dosDirectory);
  ResolvedDirectory result;
  std::string current = path.absolute ? "/" : currentDirectory_;
  for (const std::string& component : path.components) {
    if (component.size() > kLongestComponent) {
      result.error = ENAMETOOLONG;
      break;
    }
    if (component == ".") continue;
    if (component == "..") {
      current = ParentDirectory(current);
      continue;
    }
    std::string candidate = JoinPath(current, component);
    struct stat info;
    bool exists = ::stat(candidate.c_str(), &info) == 0;
    // Only a name that is not there is looked for in other letter case; a directory
    // that cannot be searched says so. A directory that may be searched but not read
    // leaves the name not found; a failure of the reading itself is told.
    int error = exists ? 0 : errno;
    if (error == ENOENT) {
      ListingResult read = Listing(current);
      if (read.error != EACCES && read.error != EPERM && read.error != 0) error = read.error;
      if (auto match = read.listing ? read.listing->MatchName(component) : std::nullopt) {
        candidate = JoinPath(current, *match);
        exists = ::stat(candidate.c_str(), &info) == 0;
        error = exists ? 0 : errno;
      }
    }
    if (!exists) {
      result.error = error;
      result.failedComponent = component;
      result.failedIn = current;
      break;
    }
    if (!S_ISDIR(info.st_mode)) {
      result.error = ENOTDIR;
      result.failedComponent = component;
      result.failedIn = current;
      break;
    }
    current = RealPath(candidate);
  }
  if (result.error == 0) result.hostPath = current;
  resolved_.emplace(std::move(key), result);
  return result;
}

ResolvedFile DirectoryCache::ResolveFile(std::string_view dosName) {
  ResolvedFile file;
  if (dosName.empty()) {
    file.error = ENOENT;
    return file;
  }
  std::string_view directoryText = DirectoryPart(dosName);
  std::string_view last = dosName.substr(directoryText.size());
  // A name that ends in a separator, or a drive alone, names a directory.
  if (IsPathSeparator(dosName.back()) || SplitDosPath(dosName).components.empty()) {
    directoryText = dosName;
    last = {};
  }

  ResolvedDirectory directory = ResolveDirectory(directoryText);
  if (directory.error != 0) {
    file.error = directory.error;
    file.failedComponent = directory.failedComponent;
    file.failedIn = directory.failedIn;
    return file;
  }
  file.directory = directory.hostPath;
  if (last.empty() || last == "." || last == "..") {
    file.error = EISDIR;
    file.hostPath = last.empty() ? directory.hostPath : JoinPath(directory.hostPath, last);
    return file;
  }
  if (last.size() > kLongestComponent) {
    file.error = ENAMETOOLONG;
    return file;
  }
  file.fileName = std::string(last);
  struct stat info;
  if (::lstat(JoinPath(file.directory, last).c_str(), &info) == 0) {
    file.exists = true;
  } else if (errno != ENOENT) {
    // A directory that cannot be searched hides whether the file is there.
    file.error = errno;
    return file;
  } else {
    auto listing = Listing(file.directory).listing;
    if (auto match = listing ? listing->MatchName(last) : std::nullopt) {
      file.fileName = *match;
      file.exists = true;
    }
  }
  file.hostPath = JoinPath(file.directory, file.fileName);
  return file;
}

ListingResult DirectoryCache::Listing(const std::string& hostDirectory) {
  for (auto it = listings_.begin(); it != listings_.end(); ++it) {
    if ((*it)->hostPath() == hostDirectory) {
      listings_.splice(listings_.begin(), listings_, it);
      return ListingResult{listings_.front(), 0};
    }
  }
  ListingResult read;
  if (ahead_ && ahead_->hostPath == hostDirectory) {
    std::unique_ptr<ReadingAhead> ahead = std::move(ahead_);
    if (workers_.Finish(*ahead) && ahead->result.listing &&
        ahead->result.listing->TakeDirectoryAgain())
      read = std::move(ahead->result);
  }
  if (!read.listing) read = DirectoryListing::Read(hostDirectory);
  if (read.error != 0) return read;
  listings_.push_front(read.listing);
  if (listings_.size() > keptListings_) listings_.pop_back();
  return read;
}

void DirectoryCache::Forget(const std::string& hostDirectory) {
  if (ahead_ && ahead_->hostPath == hostDirectory) DropReadAhead();
  listings_.remove_if([&](const std::shared_ptr<DirectoryListing>& listing) {
    return listing->hostPath() == hostDirectory;
  });
}

void DirectoryCache::ForgetStatuses(const std::string& hostDirectory) {
  if (ahead_ && ahead_->hostPath == hostDirectory) DropReadAhead();
  for (const auto& listing : listings_)
    if (listing->hostPath() == hostDirectory) listing->ForgetStatuses();
}

void DirectoryCache::ReadAhead(const std::string& hostDirectory) {
  if (workers_.size() == 0 || (ahead_ && ahead_->hostPath == hostDirectory)) return;
  for (const auto& listing : listings_)
    if (listing->hostPath() == hostDirectory) return;
  DropReadAhead();
  ahead_ = std::make_unique<ReadingAhead>();
  ahead_->hostPath = hostDirectory;
  if (!workers_.Start(*ahead_)) ahead_.reset();
}

void DirectoryCache::FinishReadAhead() {
  if (ahead_) workers_.Finish(*ahead_);
}

void DirectoryCache::DropReadAhead() {
  if (!ahead_) return;
  workers_.Finish(*ahead_);
  ahead_.reset();
}

void DirectoryCache::EndThreads() {
  FinishReadAhead();
  workers_.EndThreads();
}

}  // namespace tolv
