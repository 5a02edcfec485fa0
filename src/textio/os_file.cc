#include "textio/os_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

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

unsigned CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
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

OsFile::OsFile(OsFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

OsFile::~OsFile() { CloseQuietly(); }

OsFile OsFile::OpenForInput(const std::string& path, CallSite site) {
  int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) FailWith(errno, OsOperation::kOpenInput, site);
  OsFile file(fd, path);
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
    Fail(FailureNumber::kPathFileAccessError, site);
  return file;
}

OsFile OsFile::OpenForOutput(const std::string& path, CallSite site) {
  int fd = OpenRetrying(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) FailWith(errno, OsOperation::kOpenOutput, site);
  return OsFile(fd, path);
}

OsFile OsFile::OpenForAppend(const std::string& path, CallSite site) {
  int fd = OpenRetrying(path, O_RDWR | O_CREAT, 0666);
  if (fd < 0) FailWith(errno, OsOperation::kOpenAppend, site);
  return OsFile(fd, path);
}

OsFile OsFile::CreateTemporary(const std::string& directory, const std::string& name,
                               unsigned permissions, CallSite site) {
  std::string pattern = directory + "/." + name + ".tolv-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) FailWith(errno, OsOperation::kOpenOutput, site);
  OsFile file(fd, buffer.data());
  if (::fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) {
    int error = errno;
    file.CloseQuietly();
    RemoveQuietly(buffer.data());
    FailWith(error, OsOperation::kOpenOutput, site);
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

std::int64_t OsFile::Size(CallSite site) {
  struct stat info;
  if (::fstat(fd_, &info) != 0) FailWith(errno, OsOperation::kRead, site);
  return static_cast<std::int64_t>(info.st_size);
}

void OsFile::Seek(std::int64_t offset, CallSite site) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    FailWith(errno, OsOperation::kWrite, site);
}

void OsFile::Truncate(std::int64_t length, CallSite site) {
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
  [[maybe_unused]] int ignored = ::fchown(fd_, info.st_uid, info.st_gid);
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

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

unsigned PermissionsFor(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

void ReplaceByRename(const std::string& temporary, const std::string& target, CallSite site) {
  // The new text is on the disk already; the rename alone decides between wholly old
  // and wholly new, so the directory needs no sync of its own.
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    FailWith(errno, OsOperation::kOpenOutput, site);
}

void RemoveQuietly(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace tolv
