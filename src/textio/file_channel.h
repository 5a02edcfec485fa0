// Numbered open files, as the configuration, the FILES.BBS files and the listings use
// them: open, read byte by byte through a block buffer, write through it, close.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "textio/os_file.h"
#include "textio/print.h"

namespace tolv {

class DirectoryCache;
struct ResolvedFile;

enum class OpenMode {
  kInput,    // read an existing file
  kOutput,   // create the file, or empty it when it exists, then write
  kAppend,   // create the file when it does not exist, then write after its text
  kReplace,  // as kOutput, but the new text replaces the old file only at CloseFile,
             // and only when it differs from the old text: it waits in memory until then
  kListing,  // kReplace for a regular file or a new one, kOutput for a device: the
             // channel's mode() then says which. The new text of a regular file waits
             // in a temporary file beside it, and a file whose new text is its old one
             // is left as it was
};

/// One open file. An output channel is the PrintChannel of its file.
class FileChannel final : public PrintChannel {
 public:
  static constexpr std::size_t kBlockSize = 65536;

  /// `name` as the configuration or FILES.BBS wrote it, `hostPath` what it resolved to.
  FileChannel(int number, OpenMode mode, std::string name, std::string hostPath,
              std::string directory);

  int number() const { return number_; }
  OpenMode mode() const { return mode_; }
  /// The name as it was written, and the host path it resolved to: what a failure of
  /// the file is about.
  const std::string& name() const { return name_; }
  const std::string& hostPath() const { return hostPath_; }
  FailureSubject Subject() const;
  /// Input: a failure on the line of the last text before `offset` (line ends left
  /// out), with what went wrong there: "TOLV.CFG:3" and "/BBS/TOLV.CFG: <why>".
  FailureSubject SubjectAtLine(std::int64_t offset, std::string_view why);
  /// The resolved absolute path, upper-cased: what "File already open" compares.
  const std::string& fullPath() const { return fullPath_; }
  /// The canonical host directory of the file.
  const std::string& directory() const { return directory_; }
  int width() const override { return 255; }

  /// Input: the next byte, or nothing at the end of the file or at a Ctrl-Z (which
  /// then stays unread).
  std::optional<unsigned char> TakeByte(CallSite site);
  /// Input: the byte just taken is taken again by the next read.
  void PushBack();
  /// The bytes read from the file but not taken yet (empty when the block is used up).
  std::string_view Buffered() const {
    return moreData_ ? std::string_view(buffer_.get() + position_, filled_ - position_)
                     : std::string_view();
  }
  void Skip(std::size_t count) { position_ += count; }
  /// Input: how many bytes of the file have been taken so far.
  std::int64_t Offset() const { return blockOffset_ + static_cast<std::int64_t>(position_); }
  /// Input: the number, from 1, of the line that holds the byte at this offset, each of
  /// CR LF, LF CR, CR and LF ending one line, as an editor counts them.
  int LineAt(std::int64_t offset, CallSite site = CallSite::Here());
  /// Input: the text up to the first Ctrl-Z holds an LF and no CR, as a Unix text
  /// file does.
  bool unixText() const { return unixText_; }

  /// Input: the file as it stood when it was opened.
  const FileVersion& version() const { return version_; }
  /// Replace: the new text replaces the file only while it is still as `read` says;
  /// see FileChannels::CloseFile.
  void ReplaceOnlyIfStill(const FileVersion& read) { replaceOnlyIf_ = read; }

  /// Append: the byte right before the place where writing starts, if any, as the
  /// file stood when it was opened.
  std::optional<unsigned char> byteBeforeWriteStart() const { return byteBeforeWriteStart_; }
  /// Append: what is written starts with a line end when the text before the place
  /// where writing starts does not end with CR or LF, so the first new line never
  /// joins the last one. Decided right before the first write, from the file as it
  /// stands then: another program may have appended to it meanwhile.
  void EndLastLineFirst() { endLastLineFirst_ = true; }
  /// Append: the text up to the first Ctrl-Z holds an LF and no CR.
  bool unixLineEnds() const { return unixLineEnds_; }
  /// Printed lines end with LF alone from here on, not with CR LF.
  void UseLineFeedLineEnds() { lineEnd_ = "\n"; }

  /// Output: the bytes written so far, those still waiting included (an append's line
  /// end before its first line too).
  std::int64_t bytesWritten() const { return written_ + static_cast<std::int64_t>(position_); }

 private:
  friend class FileChannels;

  struct LineScan {
    int line = 1;          // the line of the byte at the offset
    int lastTextLine = 1;  // the line of the last byte before it that ends no line
  };
  LineScan ScanLines(std::int64_t offset, CallSite site);
  void Emit(std::string_view bytes) override;
  std::string_view LineEnd() const override { return lineEnd_; }
  /// Writes what waits. An append writes whole lines until the last block, so a
  /// line another program appends meanwhile never lands inside one of its own.
  void FlushBlock(CallSite site, bool last = true);
  bool LastLineIsOpen(CallSite site);
  /// Writes what waits; a kReplace channel's new text is then on the disk, still
  /// beside its target.
  void Complete(CallSite site);
  /// Closes; a kReplace channel first replaces its target. False when the target had
  /// changed since it was read (ReplaceOnlyIfStill): see FileChannels::CloseFile.
  bool Land(CallSite site);
  /// Closes after a failure: what waits is written out, but a kReplace channel drops
  /// its new text and leaves the old file as it was.
  void Abandon();
  /// The new text of a kReplace channel, held in memory, goes to a temporary file
  /// beside the target, flushed to the disk.
  void WriteHeldText(CallSite site);
  /// Keeps the file as it stands now at the backup place, before the first change; in a
  /// dry run, only what would refuse it is looked at.
  void KeepOldFile(CallSite site);
  FailureSubject BackupSubject() const;

  int number_;
  OpenMode mode_;
  std::string name_;
  std::string hostPath_;
  std::string fullPath_;
  std::string directory_;
  OsFile file_;
  std::string replaceTarget_;          // kReplace: the file the new text replaces
  OsFile temporary_;                   // kReplace held in memory: the new text beside the target
  bool heldInMemory_ = false;          // kReplace: file_ holds the new text in memory
  bool unchanged_ = false;             // kReplace: the new text is the target's, byte for byte
  bool changeNothing_ = false;         // of a dry run: see FileChannels::ChangeNothing
  bool discarding_ = false;            // a dry run's listing: the bytes are counted, not kept
  std::string realTarget_;             // a dry run's kAppend: the file really appended to
  std::string readBefore_;             // a dry run's kAppend: the text it started from
  std::optional<BackupPlace> backup_;  // where the old file is kept before the first change
  std::string backupName_;             // as the caller wrote it
  std::string backupOf_;               // the file really changed, that the backup keeps
  bool backupMade_ = false;
  std::int64_t written_ = 0;
  std::optional<FileVersion> replaceOnlyIf_;
  std::optional<FileNode> node_;    // of the file opened or replaced, when it exists
  FileVersion version_;             // Input: as opened
  bool newFile_ = false;            // the file did not exist before it was opened
  std::unique_ptr<char[]> buffer_;  // kBlockSize bytes, left uninitialised
  std::int64_t blockOffset_ = 0;    // Input: where the block in the buffer begins
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  bool moreData_ = true;
  bool emptyPending_ = false;
  bool completed_ = false;
  bool unixText_ = false;
  bool unixLineEnds_ = false;
  std::optional<unsigned char> byteBeforeWriteStart_;
  bool atTrueEnd_ = false;  // Append: written with O_APPEND, wherever the end is by then
  bool endLastLineFirst_ = false;
  std::string_view lineEnd_ = "\r\n";
};

/// Which file a name stands for: the device and inode of an existing file, or the
/// resolved path of one not there yet.
struct FileIdentity {
  std::string hostPath;          // as the name resolved
  std::optional<FileNode> node;  // when the file exists
  std::string fullPath;          // the resolved path upper-cased, as "File already open" has it

  bool SameFileAs(const FileIdentity& other) const {
    return node || other.node ? node == other.node : fullPath == other.fullPath;
  }
};

/// Every open file of the run, by number from 1 to 255.
/// A FILES.BBS that a dry run would have changed.
struct DryRunChange {
  std::string path;    // the file that really changes: its host path, through symbolic links
  std::string before;  // its bytes before the run
  std::string after;   // the bytes the run would leave in it
};

class FileChannels {
 public:
  explicit FileChannels(DirectoryCache& directories) : directories_(directories) {}
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;
  /// Whatever is still open is abandoned: a replacement never lands by accident.
  ~FileChannels();

  /// From here on nothing on the disk changes, as in a dry run: every file is read as
  /// usual, and what is refused is refused as it would be, but an append or a
  /// replacement of a file (FILES.BBS) is made in memory only, and a later opening of
  /// that file in the run reads the text it would have (DryRunChanges tells them); a
  /// listing (kListing, kOutput) is neither created nor written, its bytes only
  /// counted; no lock is taken, no backup kept, no leftover removed. Called before
  /// anything is opened.
  void ChangeNothing() { changeNothing_ = true; }
  bool changesNothing() const { return changeNothing_; }
  /// The files that a dry run would change, in the order of their first change, with
  /// the bytes before and after; those left with their old bytes are not among them.
  std::vector<DryRunChange> DryRunChanges() const;

  /// The lowest number from 1 upward that no open channel uses.
  int NextFreeFileNumber() const;

  /// Opens the named file under the number. Names are DOS names: both separators,
  /// a drive letter dropped, every existing component found whatever its case.
  void OpenFile(std::string_view name, int number, OpenMode mode, CallSite site = CallSite::Here());

  /// Which file the name stands for; nothing for a name that is refused or whose
  /// directory does not resolve (opening it would fail with its own report).
  std::optional<FileIdentity> Identify(std::string_view name);

  /// The open channel of the number; "Bad file name or number" when it is not open.
  FileChannel& Channel(int number, CallSite site = CallSite::Here());

  /// Writes out what waits, closes the file and frees the number. A number that is
  /// not open is ignored. False only for a replacement told to ReplaceOnlyIfStill
  /// whose target another program changed meanwhile: then either nothing was replaced,
  /// or the new text landed and what the other program appended to the old file in
  /// that moment was appended to it. Either way nothing that program wrote is lost, and
  /// the file should be read again.
  bool CloseFile(int number, CallSite site = CallSite::Here());
  /// Closes the files together: every one's text is written out and flushed first, and
  /// only then does any replacement land, so a failure on the way leaves each target
  /// as it was.
  void CloseFiles(const std::vector<int>& numbers, CallSite site = CallSite::Here());

  /// The open kAppend or kReplace channel of the number keeps the file as it stands
  /// right before its first change under the name `backupName` (a DOS name, in the
  /// directory of the channel's file): an append before its first byte is written, a
  /// replacement before its rename, neither when nothing changes. Once per file in a
  /// run: a file that was kept already keeps that backup, the file as it was before
  /// the run. Temporary files of the backup that a killed run left are removed here.
  void KeepBackup(int number, std::string_view backupName, CallSite site = CallSite::Here());

  /// The advisory lock under which a run changes the named file: on the directory
  /// that really holds it. `beforeWaiting` is called when another run holds it and
  /// this one has to wait. No lock for a name that names no file, nor in a run that
  /// changes nothing.
  template <typename Callback>
  DirectoryLock LockFor(std::string_view name, Callback beforeWaiting) {
    if (changeNothing_) return {};
    std::string directory = DirectoryToLockFor(name);
    if (directory.empty()) return {};
    return DirectoryLock::Take(directory, beforeWaiting);
  }

  /// Closes every open file after a failure, reporting nothing.
  void AbandonAll();

  std::size_t openCount() const { return channels_.size(); }

 private:
  std::unique_ptr<FileChannel> Open(const std::string& name, int number, OpenMode mode,
                                    CallSite site);
  void OpenChannel(FileChannel& channel, const ResolvedFile& resolved, CallSite site);
  void OpenInput(FileChannel& channel, const ResolvedFile& resolved, CallSite site);
  void OpenOutput(FileChannel& channel, const ResolvedFile& resolved, CallSite site);
  void OpenAppend(FileChannel& channel, const ResolvedFile& resolved, CallSite site);
  /// The new text waits in memory (`heldInMemory`) or in a temporary file beside the
  /// target, and replaces the target at CloseFile.
  void OpenReplace(FileChannel& channel, const ResolvedFile& resolved, bool heldInMemory,
                   CallSite site);
  /// Removes the temporary files of the name that a killed run left in the directory.
  void RemoveLeftovers(const std::string& directory, const std::string& name);
  /// CloseFile in a run that changes nothing: what an append or a replacement would
  /// leave is kept in memory. False as for CloseFile.
  bool LandInMemory(FileChannel& channel, CallSite site);
  /// Keeps the text a dry run would leave in the file at `realPath`.
  void KeepDryRunText(const std::string& realPath, const std::string& before, std::string after);

  struct DryRunFile {
    DryRunChange change;
    FileVersion version;  // what a reading of the text in memory gives as its version
  };
  const DryRunFile* FindDryRunFile(const std::string& realPath) const;
  /// A device or stream (/dev/full, /dev/stdout) is written directly, anything else
  /// replaced.
  void OpenListing(FileChannel& channel, const ResolvedFile& resolved, CallSite site);
  void ForgetWhatChanged(const FileChannel& channel);
  std::string DirectoryToLockFor(std::string_view name);
  DirectoryCache& directories_;
  std::vector<std::unique_ptr<FileChannel>> channels_;
  bool changeNothing_ = false;
  std::vector<DryRunFile> dryRunFiles_;
  std::int64_t dryRunWrites_ = 0;
  std::set<std::string> backedUp_;  // the files kept as backups in this run, real paths
};

}  // namespace tolv
