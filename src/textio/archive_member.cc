#include "textio/archive_member.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>

#include "base/ascii.h"

namespace tolv {
namespace {

using Clock = std::chrono::steady_clock;
using Support = int (*)(struct archive*);

// Every format libarchive reads but two: mtree is a text that names files on the disk
// and reads them, and raw takes any file at all as one member.
constexpr std::array<Support, 12> kFormats = {
    archive_read_support_format_7zip,    archive_read_support_format_ar,
    archive_read_support_format_cab,     archive_read_support_format_cpio,
    archive_read_support_format_iso9660, archive_read_support_format_lha,
    archive_read_support_format_rar,     archive_read_support_format_rar5,
    archive_read_support_format_tar,     archive_read_support_format_warc,
    archive_read_support_format_xar,     archive_read_support_format_zip,
};

// grzip and lrzip are left out: libarchive always runs an outside program for them.
constexpr std::array<Support, 11> kFilters = {
    archive_read_support_filter_bzip2, archive_read_support_filter_compress,
    archive_read_support_filter_gzip,  archive_read_support_filter_lz4,
    archive_read_support_filter_lzip,  archive_read_support_filter_lzma,
    archive_read_support_filter_lzop,  archive_read_support_filter_rpm,
    archive_read_support_filter_uu,    archive_read_support_filter_xz,
    archive_read_support_filter_zstd,
};

constexpr std::size_t kBlockSize = 64 * 1024;

struct ArchiveFree {
  void operator()(struct archive* archive) const { archive_read_free(archive); }
};
using ArchivePointer = std::unique_ptr<struct archive, ArchiveFree>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// libarchive reads the file through these callbacks rather than archive_read_open_fd,
// so the deadline also holds inside one of its calls: skipping a huge member of a
// compressed stream asks for input block after block.
struct Input {
  int fd;
  Clock::time_point deadline;
  bool late = false;
  bool failed = false;  // the operating system refused a read
  std::array<char, kBlockSize> block;
};

la_ssize_t ReadBlock(struct archive* archive, void* data, const void** buffer) {
  Input& input = *static_cast<Input*>(data);
  if (Clock::now() > input.deadline) {
    input.late = true;
    archive_set_error(archive, ETIMEDOUT, "time bound passed");
    return -1;
  }
  ssize_t count;
  do count = ::read(input.fd, input.block.data(), input.block.size());
  while (count < 0 && errno == EINTR);
  if (count < 0) {
    input.failed = true;
    archive_set_error(archive, errno, "read failed");
    return -1;
  }
  *buffer = input.block.data();
  return count;
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  Input& input = *static_cast<Input*>(data);
  off_t position = ::lseek(input.fd, static_cast<off_t>(offset), whence);
  return position < 0 ? ARCHIVE_FATAL : position;
}

// The built-in filters only: a filter that would run an outside program says so when it
// is enabled, which is tried first on an archive object of its own.
void EnableFormatsAndFilters(struct archive* archive) {
  for (Support format : kFormats) format(archive);
  for (Support filter : kFilters) {
    ArchivePointer probe(archive_read_new());
    if (probe != nullptr && filter(probe.get()) == ARCHIVE_OK) filter(archive);
  }
}

enum class Candidate { kNone, kFileId, kDescSdi };

Candidate CandidateOf(struct archive_entry* entry) {
  if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr)
    return Candidate::kNone;
  const char* path = archive_entry_pathname(entry);
  if (path == nullptr) return Candidate::kNone;
  std::string_view name(path);
  while (name.starts_with("./")) name.remove_prefix(2);
  if (EqualsUpperCased(name, "FILE_ID.DIZ")) return Candidate::kFileId;
  if (EqualsUpperCased(name, "DESC.SDI")) return Candidate::kDescSdi;
  return Candidate::kNone;
}

class MemberWalk {
 public:
  MemberWalk(struct archive* archive, Input& input, const ArchiveLimits& limits)
      : archive_(archive), input_(input), limits_(limits) {}

  MemberRead Run() {
    if (archive_read_open1(archive_) != ARCHIVE_OK) return Problem(FailureProblem());
    std::optional<MemberRead> descSdi;
    for (std::size_t headers = 1;; ++headers) {
      if (Late()) return Problem(MemberProblem::kTooSlow);
      struct archive_entry* entry = nullptr;
      int status = archive_read_next_header(archive_, &entry);
      if (status == ARCHIVE_EOF) break;
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return Problem(FailureProblem());
      if (headers > limits_.mostHeaders) return Problem(MemberProblem::kTooManyMembers);
      Candidate candidate = CandidateOf(entry);
      if (candidate == Candidate::kFileId) return ReadData(entry);
      // A streamed archive cannot go back: DESC.SDI is read when it passes, and kept
      // unless FILE_ID.DIZ comes after it.
      if (candidate == Candidate::kDescSdi && !descSdi) {
        descSdi = ReadData(entry);
        if (descSdi->problem == MemberProblem::kTooSlow) return *descSdi;
      }
    }
    if (descSdi) return *descSdi;
    return Problem(MemberProblem::kNoMember);
  }

 private:
  static MemberRead Problem(MemberProblem problem) { return MemberRead{problem, {}}; }

  bool Late() {
    if (Clock::now() > input_.deadline) input_.late = true;
    return input_.late;
  }

  // What a failed call of libarchive means. Whether the file ended too soon only its
  // message tells ("Truncated tar archive", "truncated gzip input", "Premature end of
  // stream"): its format bidders read far ahead, so reaching the end of a small file
  // says nothing.
  MemberProblem FailureProblem() {
    if (input_.late) return MemberProblem::kTooSlow;
    if (input_.failed) return MemberProblem::kUnreadable;
    const char* text = archive_error_string(archive_);
    std::string message = text != nullptr ? text : "";
    for (char& c : message) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool ended = message.find("truncat") != std::string::npos ||
                       message.find("premature") != std::string::npos ||
                       message.find("end of file") != std::string::npos;
    // Asked in this order: when no format took the file, libarchive's format pointer is
    // left past its table, and asking about encryption would call through it.
    if (archive_format(archive_) == 0) {
      // No format recognised the bytes (libarchive's "file format" errno, EILSEQ on
      // Linux), or a compressed stream broke before one could.
      if (archive_errno(archive_) == EILSEQ) return MemberProblem::kNotArchive;
      return ended ? MemberProblem::kTruncated : MemberProblem::kDamaged;
    }
    if (archive_read_has_encrypted_entries(archive_) > 0) return MemberProblem::kEncrypted;
    return ended ? MemberProblem::kTruncated : MemberProblem::kDamaged;
  }

  MemberRead ReadData(struct archive_entry* entry) {
    if (archive_entry_is_encrypted(entry)) return Problem(MemberProblem::kEncrypted);
    // The size an archive declares is not trusted either way: only the bytes that come
    // out count. One byte more than the bound proves the member too large.
    std::string bytes(limits_.mostBytes + 1, '\0');
    std::size_t length = 0;
    for (;;) {
      if (Late()) return Problem(MemberProblem::kTooSlow);
      std::size_t wanted = std::min(kBlockSize, bytes.size() - length);
      la_ssize_t count = archive_read_data(archive_, bytes.data() + length, wanted);
      if (count == 0) break;
      if (count < 0) return Problem(FailureProblem());
      length += static_cast<std::size_t>(count);
      if (length > limits_.mostBytes) return Problem(MemberProblem::kTooLarge);
    }
    bytes.resize(length);
    return MemberRead{MemberProblem::kNone, std::move(bytes)};
  }

  struct archive* archive_;
  Input& input_;
  const ArchiveLimits& limits_;
};

}  // namespace

std::string_view MemberProblemText(MemberProblem problem) {
  switch (problem) {
    case MemberProblem::kNone:
      return "read";
    case MemberProblem::kNotRegularFile:
      return "not a regular file (links are not followed)";
    case MemberProblem::kUnreadable:
      return "cannot be read";
    case MemberProblem::kNotArchive:
      return "not an archive of a known format";
    case MemberProblem::kNoMember:
      return "no FILE_ID.DIZ or DESC.SDI at the top of the archive";
    case MemberProblem::kEncrypted:
      return "encrypted";
    case MemberProblem::kDamaged:
      return "damaged archive";
    case MemberProblem::kTruncated:
      return "truncated archive";
    case MemberProblem::kTooLarge:
      return "description larger than 64 KiB";
    case MemberProblem::kTooSlow:
      return "archive too slow to read";
    case MemberProblem::kTooManyMembers:
      return "too many members before the description";
    case MemberProblem::kNoReader:
      return "no process could be started to read it";
  }
  return "unknown problem";
}

MemberRead ReadDescriptionMember(const std::string& hostPath, const ArchiveLimits& limits) {
  const Clock::time_point deadline = Clock::now() + limits.mostTime;
  // A FIFO or a device is not even opened: opening one can act on it.
  struct stat status;
  if (::lstat(hostPath.c_str(), &status) != 0) return MemberRead{MemberProblem::kUnreadable, {}};
  if (!S_ISREG(status.st_mode)) return MemberRead{MemberProblem::kNotRegularFile, {}};
  // The path may have changed since: the flags keep a link, a FIFO or a terminal swapped
  // in from being followed, waited on or taken as the controlling terminal.
  int fd;
  do fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return MemberRead{errno == ELOOP ? MemberProblem::kNotRegularFile : MemberProblem::kUnreadable,
                      {}};
  FileDescriptor file(fd);
  if (::fstat(fd, &status) != 0) return MemberRead{MemberProblem::kUnreadable, {}};
  if (!S_ISREG(status.st_mode)) return MemberRead{MemberProblem::kNotRegularFile, {}};

  auto input = std::make_unique<Input>();
  input->fd = file.get();
  input->deadline = deadline;
  ArchivePointer archive(archive_read_new());
  if (archive == nullptr) return MemberRead{MemberProblem::kUnreadable, {}};
  EnableFormatsAndFilters(archive.get());
  archive_read_set_callback_data(archive.get(), input.get());
  archive_read_set_read_callback(archive.get(), ReadBlock);
  archive_read_set_seek_callback(archive.get(), SeekTo);
  return MemberWalk(archive.get(), *input, limits).Run();
}

MemberRead ReadDescriptionMemberApart(const std::string& hostPath, const ArchiveLimits& limits,
                                      const ChildBounds& bounds) {
  // Handed back as the problem's number in one byte, then the member's bytes.
  ChildResult child = RunInChildProcess(
      [&] {
        MemberRead read = ReadDescriptionMember(hostPath, limits);
        return static_cast<char>(read.problem) + read.bytes;
      },
      bounds);
  switch (child.end) {
    case ChildEnd::kFinished:
      break;
    case ChildEnd::kFailed:
      return MemberRead{MemberProblem::kDamaged, {}};
    case ChildEnd::kTooSlow:
      return MemberRead{MemberProblem::kTooSlow, {}};
    case ChildEnd::kNotStarted:
      return MemberRead{MemberProblem::kNoReader, {}};
  }
  const std::string& output = child.output;
  if (output.empty() ||
      static_cast<unsigned char>(output[0]) > static_cast<unsigned char>(MemberProblem::kNoReader))
    return MemberRead{MemberProblem::kDamaged, {}};
  const auto problem = static_cast<MemberProblem>(output[0]);
  if ((problem != MemberProblem::kNone && output.size() > 1) ||
      output.size() - 1 > limits.mostBytes)
    return MemberRead{MemberProblem::kDamaged, {}};
  return MemberRead{problem, output.substr(1)};
}

}  // namespace tolv
