#include "textio/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DOSKIT/host_paths.h"

namespace tolv {
namespace {

constexpr char kCtrlZ = 26;

[[noreturn]] void FailWith(int error, OsOperation operation, CallSite site) {
  Fail(FailureForError(error, operation), site);
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens without waiting: a FIFO with no writer (or, for writing, no reader) or a
// device waiting for its carrier would hold an ordinary open forever.
int OpenWithoutWaiting(const std::string& path, int flags, mode_t mode = 0) {
  return OpenRetrying(path, flags | O_NONBLOCK | O_NOCTTY, mode);
}

// The descriptor of the process that a name of /proc stands for: /proc/self/fd/1,
// /proc/<this process>/fd/1, /proc/thread-self/fd/1 and what they resolve to.
std::optional<int> DescriptorOfProcPath(std::string_view path) {
  if (!path.starts_with("/proc/")) return std::nullopt;
  path.remove_prefix(6);
  auto next = [&path]() {
    std::string_view component = path.substr(0, path.find('/'));
    path.remove_prefix(std::min(path.size(), component.size() + 1));
    return component;
  };
  auto number = [](std::string_view text) -> std::optional<long> {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
      return std::nullopt;
    return std::stol(std::string(text));
  };
  std::string_view process = next();
  if (process != "self" && process != "thread-self" && number(process) != ::getpid())
    return std::nullopt;
  std::string_view part = next();
  if (part == "task") {
    if (!number(next())) return std::nullopt;
    part = next();
  }
  if (part != "fd") return std::nullopt;
  std::optional<long> descriptor = number(next());
  if (!descriptor || !path.empty()) return std::nullopt;
  return static_cast<int>(*descriptor);
}

// Where the symbolic link at the path leads, its directory resolved; nothing when the
// path is no link.
std::optional<std::string> LinkedPath(const std::string& path) {
  char text[PATH_MAX];
  ssize_t length = ::readlink(path.c_str(), text, sizeof text);
  if (length <= 0) return std::nullopt;
  std::string next(text, static_cast<std::size_t>(length));
  if (next.front() != '/') next = JoinPath(ParentDirectory(path), next);
  return JoinPath(RealPath(ParentDirectory(next)), LastComponent(next));
}

// The descriptor of the process that the path, or a link on its way, stands for:
// /dev/stdout leads to /proc/self/fd/1.
std::optional<int> StreamNamed(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (std::optional<int> descriptor = DescriptorOfProcPath(at)) return descriptor;
    std::optional<std::string> next = LinkedPath(at);
    if (!next) return std::nullopt;
    at = std::move(*next);
  }
  return std::nullopt;
}

// Once open, the file is read and written as any other.
void WaitFromHereOn(int fd) {
  int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
}

bool ExistsButIsNotRegular(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The configuration and FILES.BBS must be regular files: a FIFO would block the run, a
// device would read without end or be replaced by a rewrite. What was opened is judged
// by its descriptor, so nothing can take the name's place between the test and the use.
int OpenRegularFile(const std::string& path, int flags, OsOperation operation, CallSite site) {
  int fd = OpenWithoutWaiting(path, flags, 0666);
  if (fd < 0) {
    int error = errno;
    // A socket cannot be opened at all, and says so only by its errno.
    if (ExistsButIsNotRegular(path)) Fail(FailureNumber::kBadFileMode, site);
    FailWith(error, operation, site);
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    Fail(FailureNumber::kBadFileMode, site);
  }
  WaitFromHereOn(fd);
  return fd;
}

FileVersion VersionOf(const struct stat& info) {
  return FileVersion{
      FileNode{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
      static_cast<std::int64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// 0, or the errno of a failed flock.
int LockResult(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// A file system that knows no advisory locks (some network file systems).
bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == EBADF;
}

// Takes the lock of a temporary file just made. False when another run holds it, or
// removed the file before the lock was taken, taking it for a leftover.
bool HoldAsOwn(int fd) {
  if (int error = LockResult(fd, LOCK_EX | LOCK_NB)) return LocksUnsupported(error);
  struct stat info;
  return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

// Waits, a second at most, for a read lease on the file: the kernel grants one only
// while no process has the file open for writing, and while it is held a program
// that opens the file for writing waits until it is given up. False when the file
// stays busy or the system gives no lease (a file of another owner, a network file
// system): then nothing waits, and nothing is known.
bool AwaitReadLease(int fd) {
  // The news of a program waiting to open it comes as a signal; SIGURG is one that a
  // process ignores unless it asks for it.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
  for (int tries = 0; tries < 1000; ++tries) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return true;
    if (errno != EAGAIN && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void GiveUpLease(int fd, bool leased) {
  if (leased) ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

// While a lease is held, the kernel says whether a program is waiting to open the file
// for writing: the lease then reads as the one it must be given up for.
bool SomeoneWaitsForLease(int fd, bool leased) {
  return !leased || ::fcntl(fd, F_GETLEASE) != F_RDLCK;
}

// A name for a new temporary file of the backup, of the form CreateTemporary gives.
std::string TemporaryNameFor(const BackupPlace& backup) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::string name = "." + backup.name + ".tolv-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % kLetters.size()];
  return JoinPath(backup.directory, name);
}

// A file system without hard links (FAT), another one for the backup, too many links,
// or the system's rule that only the owner may link a file (protected_hardlinks).
bool LinkRefused(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP;
}

// Gives the old file, open as `old` (whose status is `opened`) and named `target`, the
// backup's name as well: a link under a temporary name, renamed over the backup. False
// when `target` is no longer the file that is open.
bool LinkAsBackup(OsFile& old, const struct stat& opened, const std::string& target,
                  const BackupPlace& backup, CallSite site) {
  RefuseUnusableBackup(backup, site);
  // A file with other names (a FILES.BBS hard-linked into another area) goes on
  // changing under them, and so would a backup that is one more name of it.
  if (opened.st_nlink > 1) {
    KeepCopyAsBackup(old, target, backup, site);
    return true;
  }
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = TemporaryNameFor(backup);
    if (::link(target.c_str(), temporary.c_str()) == 0) break;
    const int error = errno;
    if (error == EEXIST && attempt < 100) continue;
    if (LinkRefused(error)) {
      KeepCopyAsBackup(old, target, backup, site);
      return true;
    }
    FailWith(error, OsOperation::kOpenOutput, site);
  }
  struct stat linked;
  if (::lstat(temporary.c_str(), &linked) != 0 || linked.st_dev != opened.st_dev ||
      linked.st_ino != opened.st_ino) {
    RemoveQuietly(temporary);
    return false;
  }
  if (::rename(temporary.c_str(), backup.path().c_str()) != 0) {
    const int error = errno;
    RemoveQuietly(temporary);
    FailWith(error, OsOperation::kOpenOutput, site);
  }
  return true;
}

unsigned CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Where the link leads, as its text says, from the link's own directory; the owner
// rules look at each link on the way as it stands, so nothing here resolves further.
std::optional<std::string> NextHop(const std::string& link) {
  std::vector<char> text(PATH_MAX + 1);
  ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
  std::string next(text.data(), static_cast<std::size_t>(length));
  if (next.front() != '/') next = link.substr(0, link.find_last_of('/') + 1) + next;
  return next;
}

}  // namespace

FailureNumber FailureForError(int error, OsOperation operation) {
  switch (error) {
    case ENOENT:
      return operation == OsOperation::kOpenInput ? FailureNumber::kFileNotFound
                                                  : FailureNumber::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return FailureNumber::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return FailureNumber::kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK:
      return FailureNumber::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureNumber::kDiskFull;
    case EIO:
      return FailureNumber::kDeviceIoError;
    case ENAMETOOLONG:
      return FailureNumber::kBadFileName;
    case EMFILE:
    case ENFILE:
      return FailureNumber::kTooManyFiles;
    case ENXIO:
    case ENODEV:
      return FailureNumber::kDeviceUnavailable;
    default:
      break;
  }
  switch (operation) {
    case OsOperation::kOpenInput:
      return FailureNumber::kFileNotFound;
    case OsOperation::kOpenOutput:
      return FailureNumber::kTooManyFiles;
    default:
      return FailureNumber::kPathFileAccessError;
  }
}

OsFile::OsFile(OsFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), stream_(other.stream_) {
  other.fd_ = -1;
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    stream_ = other.stream_;
    other.fd_ = -1;
  }
  return *this;
}

OsFile::~OsFile() { CloseQuietly(); }

OsFile OsFile::OpenForInput(const std::string& path, CallSite site) {
  return OsFile(OpenRegularFile(path, O_RDONLY, OsOperation::kOpenInput, site), path);
}

OsFile OsFile::OpenForOutput(const std::string& path, CallSite site) {
  // Opened anew, a stream that is a file (tolv >> tolv.log) would be written from its
  // start and cut, over the log of earlier runs and the console's own text.
  if (std::optional<int> stream = StreamNamed(path)) {
    int fd = ::fcntl(*stream, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) {
      OsFile file(fd, path);
      file.stream_ = true;
      return file;
    }
  }
  int fd = OpenWithoutWaiting(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) FailWith(errno, OsOperation::kOpenOutput, site);
  WaitFromHereOn(fd);
  return OsFile(fd, path);
}

OsFile OsFile::OpenForAppend(const std::string& path, CallSite site) {
  int fd = OpenRegularFile(path, O_RDWR | O_APPEND | O_CREAT, OsOperation::kOpenAppend, site);
  return OsFile(fd, path);
}

OsFile OsFile::CreateTemporary(const std::string& directory, const std::string& name,
                               unsigned permissions, CallSite site) {
  const std::string pattern = directory + "/." + name + ".tolv-XXXXXX";
  std::vector<char> buffer;
  int fd;
  for (int attempt = 0;; ++attempt) {
    buffer.assign(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) FailWith(errno, OsOperation::kOpenOutput, site);
    if (HoldAsOwn(fd)) break;
    // Taken for a leftover by another run in the moment before it was locked: that
    // run removes it, and this one makes another.
    ::close(fd);
    if (attempt == 100) Fail(FailureNumber::kTooManyFiles, site);
  }
  OsFile file(fd, buffer.data());
  if (::fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) {
    int error = errno;
    file.CloseQuietly();
    RemoveQuietly(buffer.data());
    FailWith(error, OsOperation::kOpenOutput, site);
  }
  return file;
}

OsFile OsFile::InMemory(std::string_view bytes, bool appending, CallSite site) {
  int fd = ::memfd_create("tolv", MFD_CLOEXEC);
  if (fd < 0) FailWith(errno, OsOperation::kOpenOutput, site);
  OsFile file(fd, std::string());
  file.Write(bytes.data(), bytes.size(), site);
  file.Seek(0, site);
  if (appending) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0)
      FailWith(errno, OsOperation::kOpenAppend, site);
  }
  return file;
}

std::size_t OsFile::Read(char* buffer, std::size_t size, CallSite site) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) FailWith(errno, OsOperation::kRead, site);
  }
}

std::size_t OsFile::ReadAt(char* buffer, std::size_t size, std::int64_t offset, CallSite site) {
  for (;;) {
    ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) FailWith(errno, OsOperation::kRead, site);
  }
}

void OsFile::Write(const char* bytes, std::size_t size, CallSite site) {
  while (size > 0) {
    ssize_t put = ::write(fd_, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      FailWith(errno, OsOperation::kWrite, site);
    }
    // The system took fewer bytes than handed to it: the disk, a quota or a file-size
    // limit is full, and another try would only fail with the reason.
    if (static_cast<std::size_t>(put) < size) Fail(FailureNumber::kDiskFull, site);
    size = 0;
  }
}

void OsFile::WriteFrom(OsFile& source, std::int64_t offset, CallSite site) {
  char block[65536];
  for (;;) {
    std::size_t got = source.ReadAt(block, sizeof block, offset, site);
    if (got == 0) return;
    Write(block, got, site);
    offset += static_cast<std::int64_t>(got);
  }
}

std::int64_t OsFile::Size(CallSite site) {
  struct stat info;
  if (::fstat(fd_, &info) != 0) FailWith(errno, OsOperation::kRead, site);
  return static_cast<std::int64_t>(info.st_size);
}

void OsFile::AwaitWritesUnderWay() {
  // A write that spans a page shows its first part before it ends, and the file's end
  // then stands in the middle of a line. Local file systems let one write of a file
  // end before the next begins, a write of nothing included, which changes nothing.
  [[maybe_unused]] ssize_t nothing = ::write(fd_, "", 0);
}

FileVersion OsFile::Version(CallSite site) {
  struct stat info;
  if (::fstat(fd_, &info) != 0) FailWith(errno, OsOperation::kRead, site);
  return VersionOf(info);
}

void OsFile::StopAppending(CallSite site) {
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0)
    FailWith(errno, OsOperation::kOpenAppend, site);
}

void OsFile::Seek(std::int64_t offset, CallSite site) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    FailWith(errno, OsOperation::kWrite, site);
}

void OsFile::Truncate(std::int64_t length, CallSite site) {
  if (stream_) return;
  int result;
  do result = ::ftruncate(fd_, static_cast<off_t>(length));
  while (result != 0 && errno == EINTR);
  // A character device named as a listing has no length to cut.
  if (result != 0 && errno != EINVAL) FailWith(errno, OsOperation::kWrite, site);
}

void OsFile::Sync(CallSite site) {
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    FailWith(errno, OsOperation::kWrite, site);
}

void OsFile::Close(CallSite site) {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) FailWith(errno, OsOperation::kWrite, site);
}

void OsFile::CloseQuietly() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void OsFile::CopyOwnerOf(const std::string& model) {
  struct stat info;
  if (::stat(model.c_str(), &info) != 0) return;
  if (info.st_uid == ::geteuid() && info.st_gid == ::getegid()) return;
  if (::fchown(fd_, info.st_uid, info.st_gid) == 0) return;
  // Only root may give a file away, but a member of the group may still give it the
  // group: the board's other programs that write it through the group keep doing so.
  [[maybe_unused]] int ignored = ::fchown(fd_, static_cast<uid_t>(-1), info.st_gid);
}

TextProbe OsFile::ProbeText(CallSite site) {
  TextProbe probe;
  char block[65536];
  std::int64_t offset = 0;
  for (;;) {
    std::size_t got = ReadAt(block, sizeof block, offset, site);
    if (got == 0) return probe;
    for (std::size_t i = 0; i < got; ++i) {
      if (block[i] == '\r') {
        probe.hasCr = true;
        return probe;
      }
      if (block[i] == kCtrlZ) return probe;
      if (block[i] == '\n') probe.hasLf = true;
    }
    offset += static_cast<std::int64_t>(got);
  }
}

std::string OsFile::ReadAll(CallSite site) {
  std::string bytes;
  char block[65536];
  for (std::int64_t offset = 0;;) {
    std::size_t got = ReadAt(block, sizeof block, offset, site);
    if (got == 0) return bytes;
    bytes.append(block, got);
    offset += static_cast<std::int64_t>(got);
  }
}

bool OsFile::HoldsSameBytesAs(const std::string& path, CallSite site) {
  OsFile other(OpenRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY), path);
  if (!other.isOpen()) return false;
  struct stat theirs;
  if (::fstat(other.fd_, &theirs) != 0 || !S_ISREG(theirs.st_mode)) return false;
  if (theirs.st_size != Size(site)) return false;
  std::vector<char> mine(65536);
  std::vector<char> them(mine.size());
  for (std::int64_t offset = 0;;) {
    std::size_t got = ReadAt(mine.data(), mine.size(), offset, site);
    // The other file is only compared with: one that cannot be read differs.
    ssize_t theirsGot;
    do theirsGot = ::pread(other.fd_, them.data(), got == 0 ? 1 : got, static_cast<off_t>(offset));
    while (theirsGot < 0 && errno == EINTR);
    if (theirsGot < 0 || static_cast<std::size_t>(theirsGot) != got) return false;
    if (got == 0) return true;
    if (std::memcmp(mine.data(), them.data(), got) != 0) return false;
    offset += static_cast<std::int64_t>(got);
  }
}

std::optional<FileNode> NodeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileNode{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool IsWriteProtected(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

int WriteAccessError(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int CreateAccessError(const std::string& directory) {
  return ::access(directory.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool LinkOwnersMatchTarget(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  struct stat target;
  // A link that leads nowhere would have a new file made wherever it points.
  if (::stat(path.c_str(), &target) != 0) return false;
  std::string link = path;
  // No more links than the system itself follows before it gives up.
  for (int hops = 0; hops < 40; ++hops) {
    if (info.st_uid != target.st_uid) return false;
    std::optional<std::string> next = NextHop(link);
    if (!next) return false;
    link = std::move(*next);
    if (::lstat(link.c_str(), &info) != 0) return false;
    if (!S_ISLNK(info.st_mode)) return true;
  }
  return false;
}

bool LinksOfTrustedOwners(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  struct stat target;
  const bool reached = ::stat(path.c_str(), &target) == 0;
  const uid_t self = ::geteuid();
  std::string link = path;
  for (int hops = 0; hops < 40; ++hops) {
    const uid_t owner = info.st_uid;
    if (owner != 0 && owner != self && !(reached && owner == target.st_uid)) return false;
    std::optional<std::string> next = NextHop(link);
    if (!next) return false;
    link = std::move(*next);
    // The end of the chain: a file, nothing, or what a link of /proc stands for (a
    // pipe of the process), which is no path.
    if (::lstat(link.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  }
  return false;
}

unsigned PermissionsFor(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

bool IsSpecialFile(const std::string& path) {
  // Each symbolic link on the way counts, since /proc makes what a stream of the
  // process is open on look like an ordinary path.
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (at.starts_with("/dev/") || at.starts_with("/proc/")) return true;
    std::optional<std::string> next = LinkedPath(at);
    if (!next) break;
    at = std::move(*next);
  }
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

void ReplaceByRename(const std::string& temporary, const std::string& target, CallSite site) {
  // The new text is on the disk already; the rename alone decides between wholly old
  // and wholly new, so the directory needs no sync of its own.
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    FailWith(errno, OsOperation::kOpenOutput, site);
}

bool ReplaceIfUnchanged(const std::string& temporary, const std::string& target,
                        const FileVersion& read, const BackupPlace* backup, CallSite site) {
  // The old file stays open across the rename: what another program writes into it
  // in that moment is still there to be read afterwards.
  OsFile old(OpenRetrying(target, O_RDONLY | O_NONBLOCK), target);
  if (!old.isOpen()) return false;
  bool leased = AwaitReadLease(old.fd_);
  struct stat info;
  if (::fstat(old.fd_, &info) != 0 || !(VersionOf(info) == read) ||
      (backup && !LinkAsBackup(old, info, target, *backup, site))) {
    GiveUpLease(old.fd_, leased);
    return false;
  }
  int renamed = ::rename(temporary.c_str(), target.c_str());
  int error = errno;
  // Only a program that began to open the old name before the rename, and so was kept
  // waiting by the lease, can still write into the old file; one that opens the name
  // from now on gets the new file.
  const bool waiting = SomeoneWaitsForLease(old.fd_, leased);
  GiveUpLease(old.fd_, leased);
  if (renamed != 0) FailWith(error, OsOperation::kOpenOutput, site);
  if (!waiting) return true;

  // The waiting program writes into the old file now: it is read once no one has it
  // open for writing any more.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  GiveUpLease(old.fd_, AwaitReadLease(old.fd_));
  if (::fstat(old.fd_, &info) != 0 || info.st_size <= read.size) return true;

  int fd = OpenRetrying(target, O_WRONLY | O_APPEND);
  if (fd < 0) FailWith(errno, OsOperation::kOpenAppend, site);
  OsFile now(fd, target);
  now.WriteFrom(old, read.size, site);
  now.Close(site);
  return true;
}

void KeepCopyAsBackup(OsFile& source, const std::string& model, const BackupPlace& backup,
                      CallSite site) {
  RefuseUnusableBackup(backup, site);
  OsFile copy = OsFile::CreateTemporary(backup.directory, backup.name, PermissionsFor(model), site);
  const std::string temporary = copy.path();
  try {
    copy.CopyOwnerOf(model);
    copy.WriteFrom(source, 0, site);
    copy.Sync(site);
  } catch (const Failure&) {
    copy.CloseQuietly();
    RemoveQuietly(temporary);
    throw;
  }
  // Held, and so this run's, until it has its new name.
  if (::rename(temporary.c_str(), backup.path().c_str()) != 0) {
    const int error = errno;
    copy.CloseQuietly();
    RemoveQuietly(temporary);
    FailWith(error, OsOperation::kOpenOutput, site);
  }
  copy.Close(site);
}

void RefuseUnusableBackup(const BackupPlace& backup, CallSite site) {
  struct stat info;
  if (::lstat(backup.path().c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
      !S_ISLNK(info.st_mode))
    Fail(FailureNumber::kBadFileMode, site);
}

std::string BackupPlace::path() const { return JoinPath(directory, name); }

void RemoveQuietly(const std::string& path) { ::unlink(path.c_str()); }

void RemoveAbandonedTemporary(const std::string& path) {
  int fd = OpenRetrying(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) fd = OpenRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  // A live run holds the lock of its own temporary file; a file system without locks
  // cannot tell, and then nothing is removed.
  struct stat held;
  struct stat named;
  if (LockResult(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino && S_ISREG(named.st_mode))
    ::unlink(path.c_str());
  ::close(fd);
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    busy_ = other.busy_;
    other.fd_ = -1;
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

DirectoryLock DirectoryLock::TryTaking(const std::string& directory) {
  DirectoryLock lock;
  int fd = OpenRetrying(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return lock;
  int error = LockResult(fd, LOCK_EX | LOCK_NB);
  if (error == 0) {
    lock.fd_ = fd;
    return lock;
  }
  ::close(fd);
  lock.busy_ = error == EWOULDBLOCK;
  return lock;
}

DirectoryLock DirectoryLock::Waiting(const std::string& directory) {
  DirectoryLock lock;
  int fd = OpenRetrying(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return lock;
  if (LockResult(fd, LOCK_EX) == 0)
    lock.fd_ = fd;
  else
    ::close(fd);
  return lock;
}

}  // namespace tolv
