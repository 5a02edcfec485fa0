// The lowest layer of the file channels: every open, read, write, seek, sync, rename
// and errno of TOLV's own files. An error of the operating system becomes a TOLV
// failure here, in FailureForError, and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace tolv {

enum class OsOperation { kOpenInput, kOpenOutput, kOpenAppend, kRead, kWrite, kReadDirectory };

/// The failure that an errno means for the operation.
FailureNumber FailureForError(int error, OsOperation operation);

/// What a text file holds before its first Ctrl-Z: whether any CR, and any LF.
struct TextProbe {
  bool hasCr = false;
  bool hasLf = false;
};

/// The device and inode of a file: one file, whatever names lead to it.
struct FileNode {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileNode&) const = default;
};

/// A file as it stands at one moment: which file, how long, written when. Another
/// program that writes into it changes its size or its time.
struct FileVersion {
  FileNode node;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  bool operator==(const FileVersion&) const = default;
};

/// Where a file is kept as it stood before the run first changed it (BACKUP): a name
/// in a directory. The backup always replaces that name itself; a symbolic link of
/// that name is replaced, never written through.
struct BackupPlace {
  std::string directory;  // canonical
  std::string name;       // as on disk, or as written for a new one
  std::string path() const;
};

/// One open file of the operating system. Move-only; the destructor closes it quietly.
class OsFile {
 public:
  OsFile() = default;
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  ~OsFile();

  /// Opens an existing regular file for reading. Anything else of that name (a
  /// directory, device, FIFO or socket) is "Bad file mode" before a byte is read, and
  /// the open never waits.
  static OsFile OpenForInput(const std::string& path, CallSite site);
  /// Opens for writing, creating the file when it does not exist; nothing is cut yet.
  /// A FIFO with no reader fails rather than waits for one. A name that stands for a
  /// stream of the process (/dev/stdout, /proc/self/fd/1) is that stream: its own
  /// descriptor, at its own position, which Truncate never cuts.
  static OsFile OpenForOutput(const std::string& path, CallSite site);
  /// Opens for reading and for writing at the true end of the file (O_APPEND), so that
  /// lines another program appends meanwhile are kept; creates the file when it does
  /// not exist. As for input, only a regular file is opened.
  static OsFile OpenForAppend(const std::string& path, CallSite site);
  /// Creates a new, empty temporary file "." + name + ".tolv-XXXXXX" in the directory,
  /// with the given permission bits. The file holds an advisory lock (flock) while it
  /// is open: it is this run's, and RemoveAbandonedTemporary leaves it alone.
  static OsFile CreateTemporary(const std::string& directory, const std::string& name,
                                unsigned permissions, CallSite site);
  /// A file of the process's own memory, in no directory, holding the bytes and read
  /// from its start; with `appending`, written at its end (O_APPEND). What a dry run
  /// reads and writes in place of a FILES.BBS, and where a rewrite's new text waits
  /// until it is known to differ from the old.
  static OsFile InMemory(std::string_view bytes, bool appending, CallSite site);

  bool isOpen() const { return fd_ >= 0; }
  /// Empty for a file InMemory.
  const std::string& path() const { return path_; }

  /// Reads up to `size` bytes at the current position; 0 at the end of the file.
  std::size_t Read(char* buffer, std::size_t size, CallSite site);
  /// Reads up to `size` bytes at `offset`, leaving the position alone.
  std::size_t ReadAt(char* buffer, std::size_t size, std::int64_t offset, CallSite site);
  /// Writes all bytes at the current position; fewer written is "Disk full".
  void Write(const char* bytes, std::size_t size, CallSite site);
  /// Writes the bytes of `source` from `offset` to its end at the current position,
  /// leaving the position of `source` alone.
  void WriteFrom(OsFile& source, std::int64_t offset, CallSite site);
  std::int64_t Size(CallSite site);
  /// Waits until a write that another program has under way in the file is done, as
  /// far as the file system lets that be known.
  void AwaitWritesUnderWay();
  FileVersion Version(CallSite site);
  /// Writes at the current position from here on, not at the end of the file: an
  /// append that starts at a Ctrl-Z. Refused by a file that may only be appended to.
  void StopAppending(CallSite site);
  void Seek(std::int64_t offset, CallSite site);
  void Truncate(std::int64_t length, CallSite site);
  /// Flushes what was written to the disk itself.
  void Sync(CallSite site);
  /// Closes, reporting a failure of the close.
  void Close(CallSite site);
  /// Closes and forgets any error: used only once the run is failing already.
  void CloseQuietly();

  /// Gives the file the owner and group of `model` when they differ and the system
  /// allows it, so a rewrite by root keeps the board's own user; the group alone
  /// when only that is allowed.
  void CopyOwnerOf(const std::string& model);

  /// Scans from the start of the file up to the first CR, Ctrl-Z or the end.
  TextProbe ProbeText(CallSite site);
  /// Every byte of the file, whatever the position.
  std::string ReadAll(CallSite site);
  /// True when the regular file at `path` holds exactly the bytes of this file; false
  /// when it differs, is not there, or is not a regular file.
  bool HoldsSameBytesAs(const std::string& path, CallSite site);

 private:
  friend bool ReplaceIfUnchanged(const std::string& temporary, const std::string& target,
                                 const FileVersion& read, const BackupPlace* backup, CallSite site);
  OsFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
  bool stream_ = false;  // a descriptor the process was given: never cut
};

/// The node of an existing file, through symbolic links; nothing when there is none.
std::optional<FileNode> NodeOf(const std::string& path);

/// True when a file exists and no one may write it: no write bit at all, the DOS
/// read-only attribute, refused even to root. Follows symbolic links.
bool IsWriteProtected(const std::string& path);
/// 0 when this process may write the existing file, otherwise the errno that says
/// why not (EACCES, or EROFS on a read-only file system).
int WriteAccessError(const std::string& path);
/// True when the path names a regular file, through symbolic links.
bool IsRegularFile(const std::string& path);
/// 0 when this process may create files in the directory, otherwise the errno that
/// says why not.
int CreateAccessError(const std::string& directory);
/// True unless the path is a symbolic link, or a chain of them, with a link whose owner
/// is not the owner of the file the chain leads to.
bool LinkOwnersMatchTarget(const std::string& path);
/// True unless the path is a symbolic link, or a chain of them, with a link that
/// belongs to another user than root, the run's own user or the owner of the file the
/// chain leads to: one that someone else planted, which must not steer the run to a
/// file of theirs to read or to a file to write.
bool LinksOfTrustedOwners(const std::string& path);
/// Permission bits of an existing file, or those a new file gets.
unsigned PermissionsFor(const std::string& path);
/// True for an existing file that is neither a regular file nor a directory (a device,
/// a FIFO, a socket, through symbolic links), and for a name under /dev or /proc or a
/// link that leads there: /dev/stdout stands for a stream of the process, whatever
/// file may be behind it, and no file may be put in its place.
bool IsSpecialFile(const std::string& path);
/// Replaces `target` by `temporary` in one rename.
void ReplaceByRename(const std::string& temporary, const std::string& target, CallSite site);

/// Replaces `target` by `temporary` in one rename, but only while `target` is still
/// the file `read` describes; the old file is watched across the rename, so that
/// lines another program appended to it in that moment are not lost. With a backup
/// place, the old file is first given the backup's name as well (a hard link, or a
/// copy where the file system or the system's rules refuse a link), atomically and
/// only once it is known to be the file that was read. False when another program
/// changed the target: then nothing is replaced and nothing is kept. What a program
/// kept waiting by the rename appends to the old file is appended to the new one.
bool ReplaceIfUnchanged(const std::string& temporary, const std::string& target,
                        const FileVersion& read, const BackupPlace* backup, CallSite site);

/// Keeps the bytes of `source`, the open file at `model`, at the backup place: written
/// to a temporary file beside it with the permission bits and, where the system
/// allows, the owner of `model`, flushed to the disk, then renamed over the backup's
/// name. Killed at any moment, the backup is wholly the old one or wholly the new.
void KeepCopyAsBackup(OsFile& source, const std::string& model, const BackupPlace& backup,
                      CallSite site);
/// "Bad file mode" when the backup's name is taken by anything but a regular file or
/// a symbolic link (a directory, a device, a FIFO, a socket), which a backup must not
/// replace.
void RefuseUnusableBackup(const BackupPlace& backup, CallSite site);

/// Removes a file, ignoring any error.
void RemoveQuietly(const std::string& path);
/// Removes a temporary file that a run left behind, once no live run holds it (its
/// lock is free); the temporary file of a run still going is never touched.
void RemoveAbandonedTemporary(const std::string& path);

/// An advisory lock (flock) on a directory, held while the object lives: two runs
/// never change the same FILES.BBS at once. The directory itself is locked, since a
/// rename replaces FILES.BBS and a lock on it would stay with the old file.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&& other) noexcept : fd_(other.fd_), busy_(other.busy_) {
    other.fd_ = -1;
  }
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

  /// Takes the lock, waiting while another run holds it; `beforeWaiting` is called
  /// first when it has to wait. A directory that cannot be opened, or a file system
  /// without locks, gives no lock: the run goes on as before.
  template <typename Callback>
  static DirectoryLock Take(const std::string& directory, Callback beforeWaiting) {
    DirectoryLock lock = TryTaking(directory);
    if (lock.busy_) {
      beforeWaiting();
      lock = Waiting(directory);
    }
    return lock;
  }

  bool held() const { return fd_ >= 0; }

 private:
  static DirectoryLock TryTaking(const std::string& directory);
  static DirectoryLock Waiting(const std::string& directory);
  int fd_ = -1;
  bool busy_ = false;
};

}  // namespace tolv
