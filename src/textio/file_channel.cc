#include "textio/file_channel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/dos_names.h"
#include "DOSKIT/dos_paths.h"
#include "DOSKIT/host_paths.h"
#include "textio/diagnostics.h"

namespace tolv {
namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr std::int64_t kCtrlZWindow = 128;

bool WritesToFile(OpenMode mode) { return mode != OpenMode::kInput; }

// Runs an operation on the channel's file: a failure of it says which file it was.
template <typename Operation>
decltype(auto) OnFileOf(const FileChannel& channel, Operation&& operation) {
  try {
    return operation();
  } catch (Failure& failure) {
    failure.About(channel.Subject());
    throw;
  }
}

// Why a name that resolved to nothing did: the component of the path that is missing.
FailureSubject UnresolvedSubject(const std::string& name, const ResolvedFile& resolved) {
  switch (resolved.error) {
    case ENAMETOOLONG:
      return {name, "a name in it is longer than 255 bytes"};
    case EISDIR:
      return {name, resolved.hostPath + " is a directory"};
    case ENOTDIR:
      return {name, Quoted(resolved.failedComponent) + " in " + resolved.failedIn +
                        " is not a directory"};
    default:
      return {name,
              "no directory " + Quoted(resolved.failedComponent) + " in " + resolved.failedIn};
  }
}

FailureSubject RefusedNameSubject(std::string_view name) {
  if (name.empty()) return {"", "an empty name"};
  std::size_t at = RefusedByteAt(name);
  return {std::string(name), Quoted(name.substr(at, 1)) + " is not allowed in a DOS name"};
}

}  // namespace

FileChannel::FileChannel(int number, OpenMode mode, std::string name, std::string hostPath,
                         std::string directory)
    : number_(number),
      mode_(mode),
      name_(std::move(name)),
      hostPath_(std::move(hostPath)),
      fullPath_(UpperCaseAscii(hostPath_)),
      directory_(std::move(directory)),
      buffer_(new char[kBlockSize]) {}

FailureSubject FileChannel::Subject() const { return {name_, hostPath_}; }

FailureSubject FileChannel::SubjectAtLine(std::int64_t offset, std::string_view why) {
  int line = ScanLines(offset, CallSite::Here()).lastTextLine;
  return {name_ + ":" + std::to_string(line), hostPath_ + ": " + std::string(why)};
}

std::optional<unsigned char> FileChannel::TakeByte(CallSite site) {
  if (!moreData_) return std::nullopt;
  if (position_ == filled_) {
    blockOffset_ += static_cast<std::int64_t>(filled_);
    filled_ = OnFileOf(*this, [&] { return file_.Read(buffer_.get(), kBlockSize, site); });
    position_ = 0;
    if (filled_ == 0) {
      moreData_ = false;
      return std::nullopt;
    }
  }
  auto byte = static_cast<unsigned char>(buffer_[position_++]);
  if (byte == kCtrlZ) {
    --position_;
    moreData_ = false;
    return std::nullopt;
  }
  return byte;
}

int FileChannel::LineAt(std::int64_t offset, CallSite site) { return ScanLines(offset, site).line; }

FileChannel::LineScan FileChannel::ScanLines(std::int64_t offset, CallSite site) {
  LineScan scan;
  int& line = scan.line;
  char pairOf = 0;  // the byte that would finish the line end just met
  char block[4096];
  for (std::int64_t at = 0; at < offset;) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(sizeof block, offset - at));
    std::size_t got = OnFileOf(*this, [&] { return file_.ReadAt(block, want, at, site); });
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      char c = block[i];
      if (c != '\r' && c != '\n') {
        pairOf = 0;
        scan.lastTextLine = line;
      } else if (c == pairOf) {
        pairOf = 0;
      } else {
        ++line;
        pairOf = c == '\r' ? '\n' : '\r';
      }
    }
    at += static_cast<std::int64_t>(got);
  }
  return scan;
}

void FileChannel::PushBack() {
  if (position_ > 0) --position_;
}

void FileChannel::Emit(std::string_view bytes) {
  if (mode_ == OpenMode::kInput) Fail(FailureNumber::kBadFileMode);
  if (bytes.size() < kBlockSize - position_) {
    std::copy_n(bytes.data(), bytes.size(), buffer_.get() + position_);
    position_ += bytes.size();
    return;
  }
  while (!bytes.empty()) {
    std::size_t room = kBlockSize - position_;
    std::size_t part = std::min(room, bytes.size());
    std::copy_n(bytes.data(), part, buffer_.get() + position_);
    position_ += part;
    bytes.remove_prefix(part);
    if (position_ == kBlockSize) FlushBlock(CallSite::Here(), false);
  }
}

void FileChannel::FlushBlock(CallSite site, bool last) {
  OnFileOf(*this, [&] {
    if (discarding_) {
      written_ += static_cast<std::int64_t>(position_);
      position_ = 0;
      return;
    }
    if (emptyPending_) {
      file_.Truncate(0, site);
      emptyPending_ = false;
    }
    std::size_t waiting = position_;
    if (mode_ == OpenMode::kAppend && !last) {
      std::string_view block(buffer_.get(), position_);
      if (auto lineEnd = block.find_last_of('\n'); lineEnd != std::string_view::npos)
        waiting = lineEnd + 1;
    }
    // The backup is taken right before the first byte is appended.
    if (waiting > 0 && mode_ == OpenMode::kAppend && backup_ && !backupMade_) KeepOldFile(site);
    if (waiting > 0 && endLastLineFirst_) {
      endLastLineFirst_ = false;
      if (LastLineIsOpen(site)) {
        file_.Write(lineEnd_.data(), lineEnd_.size(), site);
        written_ += static_cast<std::int64_t>(lineEnd_.size());
      }
    }
    if (waiting > 0) file_.Write(buffer_.get(), waiting, site);
    written_ += static_cast<std::int64_t>(waiting);
    std::copy(buffer_.get() + waiting, buffer_.get() + position_, buffer_.get());
    position_ -= waiting;
  });
}

bool FileChannel::LastLineIsOpen(CallSite site) {
  auto isOpen = [](std::optional<unsigned char> byte) {
    return byte && *byte != '\r' && *byte != '\n';
  };
  if (!atTrueEnd_) return isOpen(byteBeforeWriteStart_);
  auto lastByte = [&]() -> std::optional<unsigned char> {
    file_.AwaitWritesUnderWay();
    std::int64_t size = file_.Size(site);
    char byte;
    if (size == 0 || file_.ReadAt(&byte, 1, size - 1, site) != 1) return std::nullopt;
    return static_cast<unsigned char>(byte);
  };
  if (!isOpen(lastByte())) return false;
  // A program that writes its line in more than one call may be between them.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return isOpen(lastByte());
}

void FileChannel::Complete(CallSite site) {
  if (!WritesToFile(mode_) || completed_) return;
  completed_ = true;
  FlushBlock(site);
  if (mode_ != OpenMode::kReplace || heldInMemory_ || discarding_) return;
  // A listing whose new text is its old one is left as it was: same file, same time,
  // so a mirror or a caller's cache sees no change.
  if (OnFileOf(*this, [&] { return file_.HoldsSameBytesAs(replaceTarget_, site); })) {
    unchanged_ = true;
    return;
  }
  // Flushed to the disk before the rename, so a power loss after it never leaves an
  // empty file behind.
  OnFileOf(*this, [&] { file_.Sync(site); });
}

void FileChannel::WriteHeldText(CallSite site) {
  temporary_ = OsFile::CreateTemporary(ParentDirectory(replaceTarget_),
                                       std::string(LastComponent(replaceTarget_)),
                                       PermissionsFor(replaceTarget_), site);
  temporary_.CopyOwnerOf(replaceTarget_);
  temporary_.WriteFrom(file_, 0, site);
  temporary_.Sync(site);
}

FailureSubject FileChannel::BackupSubject() const {
  return {backupName_, backup_ ? backup_->path() : std::string()};
}

void FileChannel::KeepOldFile(CallSite site) {
  try {
    if (changeNothing_) {
      RefuseUnusableBackup(*backup_, site);
      if (int error = CreateAccessError(backup_->directory))
        Fail(FailureForError(error, OsOperation::kOpenOutput), site);
    } else {
      KeepCopyAsBackup(file_, hostPath_, *backup_, site);
    }
  } catch (Failure& failure) {
    failure.About(BackupSubject());
    throw;
  }
  backupMade_ = true;
}

bool FileChannel::Land(CallSite site) {
  return OnFileOf(*this, [&] {
    if (mode_ != OpenMode::kReplace) {
      file_.Close(site);
      return true;
    }
    if (unchanged_) {
      std::string temporary = file_.path();
      file_.Close(site);
      RemoveQuietly(temporary);
      return true;
    }
    if (heldInMemory_) {
      // No change, no write: not even a temporary file.
      if (file_.HoldsSameBytesAs(replaceTarget_, site)) {
        file_.Close(site);
        return true;
      }
      WriteHeldText(site);
    }
    OsFile& temporary = heldInMemory_ ? temporary_ : file_;
    const bool keepsBackup = backup_ && !backupMade_;
    if (keepsBackup) {
      try {
        RefuseUnusableBackup(*backup_, site);
      } catch (Failure& failure) {
        failure.About(BackupSubject());
        throw;
      }
    }
    // The temporary file stays open, and so this run's, until it has its new name.
    if (replaceOnlyIf_) {
      // What a program that was kept waiting by the rename appends comes after the new
      // text, as if it had opened the file a moment later: the rewrite stands.
      if (!ReplaceIfUnchanged(temporary.path(), replaceTarget_, *replaceOnlyIf_,
                              keepsBackup ? &*backup_ : nullptr, site)) {
        Abandon();
        return false;
      }
    } else {
      if (keepsBackup) {
        OsFile old = OsFile::OpenForInput(replaceTarget_, site);
        KeepCopyAsBackup(old, replaceTarget_, *backup_, site);
      }
      ReplaceByRename(temporary.path(), replaceTarget_, site);
    }
    if (keepsBackup) backupMade_ = true;
    temporary.Close(site);
    file_.Close(site);
    return true;
  });
}

void FileChannel::Abandon() {
  if (mode_ == OpenMode::kReplace) {
    // A file held in memory, or a dry run's listing, has no path.
    for (OsFile* file : {&temporary_, &file_}) {
      std::string temporary = file->path();
      file->CloseQuietly();
      if (!temporary.empty()) RemoveQuietly(temporary);
    }
    return;
  }
  if (WritesToFile(mode_)) {
    try {
      FlushBlock(CallSite::Here());
    } catch (const Failure&) {
      // The run is failing already; its first failure is the one reported.
    }
  }
  file_.CloseQuietly();
}

FileChannels::~FileChannels() { AbandonAll(); }

int FileChannels::NextFreeFileNumber() const {
  for (int number = 1;; ++number) {
    bool used = std::any_of(channels_.begin(), channels_.end(),
                            [&](const auto& channel) { return channel->number() == number; });
    if (!used) return number;
  }
}

void FileChannels::OpenFile(std::string_view name, int number, OpenMode mode, CallSite site) {
  if (number < 1 || number > 255) Fail(FailureNumber::kBadFileNameOrNumber, site);
  for (const auto& channel : channels_)
    if (channel->number() == number) Fail(FailureNumber::kFileAlreadyOpen, site);
  if (!IsAcceptableFileName(name))
    Fail(FailureNumber::kBadFileName, RefusedNameSubject(name), site);
  channels_.push_back(Open(std::string(name), number, mode, site));
}

std::unique_ptr<FileChannel> FileChannels::Open(const std::string& name, int number, OpenMode mode,
                                                CallSite site) {
  ResolvedFile resolved = directories_.ResolveFile(name);
  if (resolved.error != 0)
    Fail(FailureForError(resolved.error, OsOperation::kReadDirectory),
         UnresolvedSubject(name, resolved), site);
  if (mode == OpenMode::kInput && !resolved.exists)
    Fail(FailureNumber::kFileNotFound,
         {name, "no file " + Quoted(resolved.fileName) + " in " + resolved.directory}, site);

  auto channel =
      std::make_unique<FileChannel>(number, mode, name, resolved.hostPath, resolved.directory);
  channel->changeNothing_ = changeNothing_;
  OnFileOf(*channel, [&] { OpenChannel(*channel, resolved, site); });
  channel->newFile_ = !resolved.exists;
  ForgetWhatChanged(*channel);
  return channel;
}

void FileChannels::OpenChannel(FileChannel& channel, const ResolvedFile& resolved, CallSite site) {
  const OpenMode mode = channel.mode();
  channel.node_ = NodeOf(resolved.hostPath);
  if (WritesToFile(mode)) {
    // Any open channel counts, an input one too: only input openings go untested.
    for (const auto& open : channels_)
      if (open->fullPath() == channel.fullPath() || (channel.node_ && open->node_ == channel.node_))
        Fail(FailureNumber::kFileAlreadyOpen,
             {channel.name(), channel.hostPath() + ": open already as " + open->name()}, site);
    // A file without any write bit is read-only, as the DOS attribute was, even to root.
    if (IsWriteProtected(resolved.hostPath))
      Fail(FailureNumber::kPathFileAccessError,
           {channel.name(), resolved.hostPath + " is read-only"}, site);
    // A link planted in an upload directory must not steer a write outside the board.
    if ((mode == OpenMode::kAppend || mode == OpenMode::kReplace) &&
        !LinkOwnersMatchTarget(resolved.hostPath))
      Fail(FailureNumber::kPathFileAccessError,
           {channel.name(), resolved.hostPath + " is a link whose owner is not its target's"},
           site);
  }
  // Nor may such a link make the run read a file of its choice (a root run would copy
  // it into the listings) or replace one with a listing.
  if ((mode == OpenMode::kInput || mode == OpenMode::kListing) &&
      !LinksOfTrustedOwners(resolved.hostPath))
    Fail(FailureNumber::kPathFileAccessError,
         {channel.name(), resolved.hostPath +
                              " is a link whose owner is neither root, the run's user nor its "
                              "target's owner"},
         site);
  switch (mode) {
    case OpenMode::kInput:
      OpenInput(channel, resolved, site);
      break;
    case OpenMode::kOutput:
      OpenOutput(channel, resolved, site);
      break;
    case OpenMode::kAppend:
      OpenAppend(channel, resolved, site);
      break;
    case OpenMode::kReplace:
      OpenReplace(channel, resolved, true, site);
      break;
    case OpenMode::kListing:
      OpenListing(channel, resolved, site);
      break;
  }
}

void FileChannels::OpenInput(FileChannel& channel, const ResolvedFile& resolved, CallSite site) {
  const DryRunFile* kept = changeNothing_ ? FindDryRunFile(RealPath(resolved.hostPath)) : nullptr;
  if (kept) {
    channel.file_ = OsFile::InMemory(kept->change.after, false, site);
    channel.version_ = kept->version;
  } else {
    channel.file_ = OsFile::OpenForInput(resolved.hostPath, site);
    channel.version_ = channel.file_.Version(site);
  }
  TextProbe probe = channel.file_.ProbeText(site);
  channel.unixText_ = probe.hasLf && !probe.hasCr;
}

void FileChannels::OpenOutput(FileChannel& channel, const ResolvedFile& resolved, CallSite site) {
  if (changeNothing_) {
    int error = resolved.exists ? WriteAccessError(resolved.hostPath)
                                : CreateAccessError(resolved.directory);
    if (error != 0) Fail(FailureForError(error, OsOperation::kOpenOutput), site);
    channel.discarding_ = true;
    return;
  }
  channel.file_ = OsFile::OpenForOutput(resolved.hostPath, site);
  channel.emptyPending_ = true;
}

void FileChannels::OpenAppend(FileChannel& channel, const ResolvedFile& resolved, CallSite site) {
  if (changeNothing_) {
    // The text the append would start from, in memory, with the refusals of a real
    // opening.
    channel.realTarget_ = RealPath(resolved.hostPath);
    if (const DryRunFile* kept = FindDryRunFile(channel.realTarget_)) {
      channel.readBefore_ = kept->change.after;
    } else if (resolved.exists) {
      channel.readBefore_ = OsFile::OpenForInput(resolved.hostPath, site).ReadAll(site);
    }
    int error = resolved.exists ? WriteAccessError(resolved.hostPath)
                                : CreateAccessError(resolved.directory);
    if (error != 0) Fail(FailureForError(error, OsOperation::kOpenAppend), site);
    channel.file_ = OsFile::InMemory(channel.readBefore_, true, site);
  } else {
    channel.file_ = OsFile::OpenForAppend(resolved.hostPath, site);
  }
  OsFile& file = channel.file_;
  std::int64_t size = file.Size(site);
  std::int64_t start = size;
  if (size > 0) {
    // Writing starts at the first Ctrl-Z among the last 128 bytes, which the new
    // text then overwrites; an earlier Ctrl-Z stays where it is.
    std::int64_t from = std::max<std::int64_t>(size - kCtrlZWindow, 0);
    char tail[kCtrlZWindow];
    std::size_t got = file.ReadAt(tail, static_cast<std::size_t>(size - from), from, site);
    for (std::size_t i = 0; i < got; ++i) {
      if (static_cast<unsigned char>(tail[i]) == kCtrlZ) {
        start = from + static_cast<std::int64_t>(i);
        break;
      }
    }
    if (start > 0) {
      char before;
      if (file.ReadAt(&before, 1, start - 1, site) == 1)
        channel.byteBeforeWriteStart_ = static_cast<unsigned char>(before);
    }
    TextProbe probe = file.ProbeText(site);
    channel.unixLineEnds_ = probe.hasLf && !probe.hasCr;
  }
  // Anywhere else the text goes to the true end of the file, wherever another
  // program's lines have moved it by then.
  if (start < size) {
    file.StopAppending(site);
    file.Seek(start, site);
  } else {
    channel.atTrueEnd_ = true;
  }
}

void FileChannels::OpenReplace(FileChannel& channel, const ResolvedFile& resolved,
                               bool heldInMemory, CallSite site) {
  // Refused before anything changes: what is not a regular file (a device node must
  // never be renamed over), a file that may not be written, or a directory that does
  // not let the new text in.
  if (resolved.exists) {
    if (!IsRegularFile(resolved.hostPath)) Fail(FailureNumber::kBadFileMode, site);
    if (int error = WriteAccessError(resolved.hostPath))
      Fail(FailureForError(error, OsOperation::kOpenOutput), site);
  }
  std::string target = RealPath(resolved.hostPath);
  std::string targetDirectory = ParentDirectory(target);
  std::string targetName(LastComponent(target));
  channel.replaceTarget_ = target;
  if (heldInMemory) {
    channel.heldInMemory_ = true;
    channel.file_ = OsFile::InMemory({}, false, site);
  } else if (changeNothing_) {
    // Refused where the real run would make its temporary file.
    if (int error = CreateAccessError(targetDirectory))
      Fail(FailureForError(error, OsOperation::kOpenOutput), site);
    channel.discarding_ = true;
  } else {
    channel.file_ =
        OsFile::CreateTemporary(targetDirectory, targetName, PermissionsFor(target), site);
    channel.file_.CopyOwnerOf(target);
  }
  // What a run killed in the middle of a rewrite left behind.
  if (!changeNothing_) RemoveLeftovers(targetDirectory, targetName);
}

void FileChannels::RemoveLeftovers(const std::string& directory, const std::string& name) {
  if (auto listing = directories_.Listing(directory).listing) {
    std::string leftover = "." + name + ".tolv-";
    for (const std::string& entry : listing->allNames())
      if (entry.size() == leftover.size() + 6 && entry.compare(0, leftover.size(), leftover) == 0)
        RemoveAbandonedTemporary(JoinPath(directory, entry));
  }
}

void FileChannels::OpenListing(FileChannel& channel, const ResolvedFile& resolved, CallSite site) {
  if (IsSpecialFile(resolved.hostPath)) {
    channel.mode_ = OpenMode::kOutput;
    OpenOutput(channel, resolved, site);
  } else {
    channel.mode_ = OpenMode::kReplace;
    OpenReplace(channel, resolved, false, site);
  }
}

void FileChannels::KeepBackup(int number, std::string_view backupName, CallSite site) {
  FileChannel& channel = Channel(number, site);
  if (channel.mode() != OpenMode::kAppend && channel.mode() != OpenMode::kReplace) return;
  std::string changed =
      channel.mode() == OpenMode::kReplace ? channel.replaceTarget_ : RealPath(channel.hostPath());
  if (backedUp_.contains(changed)) return;
  if (!IsAcceptableFileName(backupName))
    Fail(FailureNumber::kBadFileName, RefusedNameSubject(backupName), site);
  const std::string name(backupName);
  ResolvedFile resolved = directories_.ResolveFile(name);
  if (resolved.error != 0)
    Fail(FailureForError(resolved.error, OsOperation::kReadDirectory),
         UnresolvedSubject(name, resolved), site);
  channel.backup_ = BackupPlace{resolved.directory, resolved.fileName};
  channel.backupName_ = name;
  channel.backupOf_ = std::move(changed);
  if (!changeNothing_) RemoveLeftovers(resolved.directory, resolved.fileName);
}

std::string FileChannels::DirectoryToLockFor(std::string_view name) {
  if (!IsAcceptableFileName(name)) return {};
  ResolvedFile resolved = directories_.ResolveFile(name);
  if (resolved.error != 0 || !resolved.exists) return {};
  return ParentDirectory(RealPath(resolved.hostPath));
}

std::optional<FileIdentity> FileChannels::Identify(std::string_view name) {
  if (!IsAcceptableFileName(name)) return std::nullopt;
  ResolvedFile resolved = directories_.ResolveFile(name);
  if (resolved.error != 0) return std::nullopt;
  return FileIdentity{resolved.hostPath, NodeOf(resolved.hostPath),
                      UpperCaseAscii(resolved.hostPath)};
}

FileChannel& FileChannels::Channel(int number, CallSite site) {
  for (const auto& channel : channels_)
    if (channel->number() == number) return *channel;
  Fail(FailureNumber::kBadFileNameOrNumber, site);
}

bool FileChannels::CloseFile(int number, CallSite site) {
  auto found = std::find_if(channels_.begin(), channels_.end(),
                            [&](const auto& channel) { return channel->number() == number; });
  if (found == channels_.end()) return true;
  std::unique_ptr<FileChannel> channel = std::move(*found);
  channels_.erase(found);
  bool asRead;
  try {
    channel->Complete(site);
    asRead = changeNothing_ ? LandInMemory(*channel, site) : channel->Land(site);
  } catch (...) {
    if (channel->backupMade_) backedUp_.insert(channel->backupOf_);
    channel->Abandon();
    ForgetWhatChanged(*channel);
    throw;
  }
  if (channel->backupMade_) backedUp_.insert(channel->backupOf_);
  ForgetWhatChanged(*channel);
  return asRead;
}

bool FileChannels::LandInMemory(FileChannel& channel, CallSite site) {
  return OnFileOf(channel, [&] {
    if (channel.mode() == OpenMode::kAppend) {
      std::string after = channel.file_.ReadAll(site);
      channel.file_.Close(site);
      if (after != channel.readBefore_) {
        const DryRunFile* kept = FindDryRunFile(channel.realTarget_);
        KeepDryRunText(channel.realTarget_, kept ? kept->change.before : channel.readBefore_,
                       std::move(after));
      }
      return true;
    }
    if (channel.mode() != OpenMode::kReplace || channel.discarding_) {
      channel.file_.Close(site);
      return true;
    }
    // As the real replacement: only while the target is the file that was read, and
    // only when the new text differs from what it holds.
    const std::string& target = channel.replaceTarget_;
    std::string current;
    if (const DryRunFile* kept = FindDryRunFile(target)) {
      if (channel.replaceOnlyIf_ && !(*channel.replaceOnlyIf_ == kept->version)) return false;
      current = kept->change.after;
    } else {
      OsFile old = OsFile::OpenForInput(target, site);
      if (channel.replaceOnlyIf_ && !(*channel.replaceOnlyIf_ == old.Version(site))) return false;
      current = old.ReadAll(site);
    }
    std::string after = channel.file_.ReadAll(site);
    channel.file_.Close(site);
    if (after == current) return true;
    if (int error = CreateAccessError(ParentDirectory(target)))
      Fail(FailureForError(error, OsOperation::kOpenOutput), site);
    if (channel.backup_ && !channel.backupMade_) channel.KeepOldFile(site);
    const DryRunFile* kept = FindDryRunFile(target);
    KeepDryRunText(target, kept ? kept->change.before : current, std::move(after));
    return true;
  });
}

const FileChannels::DryRunFile* FileChannels::FindDryRunFile(const std::string& realPath) const {
  for (const DryRunFile& file : dryRunFiles_)
    if (file.change.path == realPath) return &file;
  return nullptr;
}

void FileChannels::KeepDryRunText(const std::string& realPath, const std::string& before,
                                  std::string after) {
  // A version no file on the disk has, new with every change: a rewrite that read the
  // text before this change does not land on it.
  FileVersion version{NodeOf(realPath).value_or(FileNode{}),
                      static_cast<std::int64_t>(after.size()), -++dryRunWrites_};
  for (DryRunFile& file : dryRunFiles_) {
    if (file.change.path != realPath) continue;
    file.change.after = std::move(after);
    file.version = version;
    return;
  }
  dryRunFiles_.push_back({DryRunChange{realPath, before, std::move(after)}, version});
}

std::vector<DryRunChange> FileChannels::DryRunChanges() const {
  std::vector<DryRunChange> changes;
  for (const DryRunFile& file : dryRunFiles_)
    if (file.change.before != file.change.after) changes.push_back(file.change);
  return changes;
}

void FileChannels::CloseFiles(const std::vector<int>& numbers, CallSite site) {
  // A failure here leaves the channels open, for AbandonAll.
  for (int number : numbers)
    for (const auto& channel : channels_)
      if (channel->number() == number) channel->Complete(site);
  for (int number : numbers) CloseFile(number, site);
}

void FileChannels::AbandonAll() {
  for (auto& channel : channels_) {
    channel->Abandon();
    ForgetWhatChanged(*channel);
  }
  channels_.clear();
}

// A new name in a directory, or a file replaced by a rename, drops what is kept of the
// directory; writing into a file that was there changes only sizes and dates.
void FileChannels::ForgetWhatChanged(const FileChannel& channel) {
  if (!WritesToFile(channel.mode()) || changeNothing_) return;
  if (channel.mode() == OpenMode::kReplace || channel.newFile_) {
    directories_.Forget(channel.directory());
  } else {
    directories_.ForgetStatuses(channel.directory());
  }
  if (!channel.replaceTarget_.empty()) directories_.Forget(ParentDirectory(channel.replaceTarget_));
}

}  // namespace tolv
