#include "DOSKIT/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "DOSKIT/dos_names.h"
#include "DOSKIT/dos_paths.h"
#include "DOSKIT/host_paths.h"

namespace tolv {
namespace {

constexpr std::size_t kLongestComponent = 255;

// `throughLink` tells when the answer is where a symbolic link leads, which can change
// while the directory itself does not.
bool IsOrdinaryFile(const std::string& directory, const dirent& entry, bool& throughLink) {
  throughLink = false;
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  const std::string path = JoinPath(directory, entry.d_name);
  struct stat status;
  if (entry.d_type == DT_UNKNOWN) {
    if (::lstat(path.c_str(), &status) != 0) return false;
    if (!S_ISLNK(status.st_mode)) return S_ISREG(status.st_mode);
  }
  throughLink = true;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The first eight bytes from `at` as one number whose order is theirs.
std::uint64_t BigEndianWord(const std::array<char, 16>& bytes, std::size_t at) {
  std::uint64_t word = 0;
  for (std::size_t i = at; i < at + 8; ++i) word = word << 8 | static_cast<unsigned char>(bytes[i]);
  return word;
}

// The DOS names in byte order, through a permutation of indexes, so each entry is
// moved once instead of at every exchange of the sort. A DOS name is at most 12 bytes
// and holds no NUL: padded with NULs to 16, its bytes compare as the name does, and
// they are compared as two numbers.
void SortByDosName(std::vector<DirectoryEntry>& files) {
  struct Key {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
  };
  std::vector<Key> keys(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::array<char, 16> bytes{};
    files[i].dosName.copy(bytes.data(), bytes.size());
    keys[i] = {BigEndianWord(bytes, 0), BigEndianWord(bytes, 8), static_cast<std::uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  std::vector<DirectoryEntry> sorted;
  sorted.reserve(files.size());
  for (const Key& key : keys) sorted.push_back(std::move(files[key.index]));
  files = std::move(sorted);
}

// FNV-1a, its bits mixed at the end, since the tables take only the low ones.
class Hash {
 public:
  void Add(char c) {
    value_ ^= static_cast<unsigned char>(c);
    value_ *= 1099511628211u;
  }
  std::size_t Value() const {
    std::uint64_t mixed = value_ ^ (value_ >> 29);
    mixed *= 0xbf58476d1ce4e5b9u;
    return static_cast<std::size_t>(mixed ^ (mixed >> 32));
  }

 private:
  std::uint64_t value_ = 14695981039346656037u;
};

std::size_t HashOf(std::string_view text) {
  Hash hash;
  for (char c : text) hash.Add(c);
  return hash.Value();
}

std::size_t UpperCaseHashOf(std::string_view text) {
  Hash hash;
  for (char c : text) hash.Add(UpperCaseByte(c));
  return hash.Value();
}

// A table of open addressing for `count` keys: a power of two at least twice as large.
std::vector<std::uint32_t> EmptySlots(std::size_t count) {
  std::size_t size = 16;
  while (size < count * 2) size *= 2;
  return std::vector<std::uint32_t>(size, 0);
}

// The slot where the probe from `hash` ends: the first empty one, or the first whose
// file (its place + 1 in the slot) `same` accepts.
template <typename Slots, typename Same>
auto& SlotFor(Slots& slots, std::size_t hash, Same same) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    auto& slot = slots[at];
    if (slot == 0 || same(slot - 1)) return slot;
  }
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
    if (name.front() == '.') continue;
    bool throughLink = false;
    const bool ordinary = IsOrdinaryFile(hostPath_, *entry, throughLink);
    if (throughLink && !keepOpen) links_.emplace_back(std::string(name), ordinary);
    if (ordinary) files_.push_back(DirectoryEntry{std::string(name), {}, {}, {}});
  }
  if (error != 0) return error;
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
  // A link may lead to a file now, or to none, in a directory that did not change.
  for (const auto& [name, ordinary] : links_) {
    struct stat status;
    if ((::fstatat(open->fd, name.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode)) != ordinary)
      return false;
  }
  links_.clear();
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

  // Each file's name of the moment is its dosName; a slot of `holders` per name wanted.
  std::vector<std::uint32_t> holders = EmptySlots(count);
  std::vector<int> attempts(count, 0);
  std::vector<std::optional<Arrival>> arrivals;  // asked for the files of collisions only
  for (std::size_t next = 0; next < count; ++next) {
    std::size_t placing = next;
    files_[placing].dosName = candidate(placing, 0);
    for (;;) {
      const std::string& wanted = files_[placing].dosName;
      std::uint32_t& slot = SlotFor(holders, HashOf(wanted), [&](std::uint32_t file) {
        return files_[file].dosName == wanted;
      });
      if (slot == 0) {
        slot = static_cast<std::uint32_t>(placing + 1);
        break;
      }
      // The later arrival moves on; a holder that arrived later gives the name up.
      std::size_t holder = slot - 1;
      if (ArrivedBefore(placing, holder, arrivals)) {
        slot = static_cast<std::uint32_t>(placing + 1);
        placing = holder;
      }
      files_[placing].dosName = candidate(placing, ++attempts[placing]);
    }
  }

  SortByDosName(files_);
  byImage_ = EmptySlots(count);
  byUpperRealName_ = EmptySlots(count);
  for (std::size_t i = 0; i < count; ++i) {
    DirectoryEntry& file = files_[i];
    file.image = ParseDosPattern(file.dosName).image;
    const auto place = static_cast<std::uint32_t>(i + 1);
    SlotFor(byImage_, HashOf(std::string_view(file.image.data(), 11)),
            [](std::uint32_t) { return false; }) = place;
    SlotFor(byUpperRealName_, UpperCaseHashOf(file.realName), [](std::uint32_t) { return false; }) =
        place;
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
  std::uint32_t slot = SlotFor(byImage_, HashOf(std::string_view(image.data(), 11)),
                               [&](std::uint32_t file) { return files_[file].image == image; });
  if (slot == 0) return std::nullopt;
  return slot - 1;
}

void DirectoryListing::FindRealName(std::string_view name,
                                    std::vector<std::size_t>& matches) const {
  matches.clear();
  std::string upper = UpperCaseAscii(name);
  const std::size_t mask = byUpperRealName_.size() - 1;
  for (std::size_t at = UpperCaseHashOf(name) & mask; byUpperRealName_[at] != 0;
       at = (at + 1) & mask) {
    std::size_t file = byUpperRealName_[at] - 1;
    if (EqualsUpperCased(files_[file].realName, upper)) matches.push_back(file);
  }
  std::sort(matches.begin(), matches.end());
}

std::optional<std::string> DirectoryListing::MatchName(std::string_view name) const {
  if (!upperNamesBuilt_) {
    std::sort(allNames_.begin(), allNames_.end());
    for (const std::string& entry : allNames_)
      firstByUpperName_.emplace(UpperCaseAscii(entry), entry);
    upperNamesBuilt_ = true;
  }
  if (std::binary_search(allNames_.begin(), allNames_.end(), name)) return std::string(name);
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

const ResolvedDirectory& DirectoryCache::ResolveDirectory(std::string_view dosDirectory) {
  if (auto found = resolved_.find(dosDirectory); found != resolved_.end()) return found->second;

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
  return resolved_.emplace(std::string(dosDirectory), std::move(result)).first->second;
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

  const ResolvedDirectory& directory = ResolveDirectory(directoryText);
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

// The same directory may be reached by two paths (a bind mount) that resolve apart.
bool DirectoryCache::ReadsAhead(const std::string& hostDirectory) const {
  if (!ahead_) return false;
  if (ahead_->hostPath == hostDirectory) return true;
  struct stat written, ahead;
  return ::stat(hostDirectory.c_str(), &written) != 0 ||
         ::stat(ahead_->hostPath.c_str(), &ahead) != 0 ||
         (written.st_dev == ahead.st_dev && written.st_ino == ahead.st_ino);
}

void DirectoryCache::Forget(const std::string& hostDirectory) {
  if (ReadsAhead(hostDirectory)) DropReadAhead();
  listings_.remove_if([&](const std::shared_ptr<DirectoryListing>& listing) {
    return listing->hostPath() == hostDirectory;
  });
}

void DirectoryCache::ForgetStatuses(const std::string& hostDirectory) {
  if (ReadsAhead(hostDirectory)) DropReadAhead();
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
