// The description member of an uploaded archive, read with libarchive: into memory
// only, bounded in size, time and walk, and never a reason to end the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "DOSKIT/child_process.h"

namespace tolv {

/// Why no description member was read.
enum class MemberProblem : std::uint8_t {
  kNone,            // read: the bytes are the member's
  kNotRegularFile,  // a symbolic link, folder, FIFO, device or socket
  kUnreadable,      // the file cannot be opened or read
  kNotArchive,      // no format or filter libarchive reads recognises it
  kNoMember,        // no FILE_ID.DIZ or DESC.SDI at the top of the archive
  kEncrypted,
  kDamaged,
  kTruncated,
  kTooLarge,        // the member holds more than the byte bound
  kTooSlow,         // the time bound passed
  kTooManyMembers,  // the header bound passed before the member was found
  kNoReader,        // no process could be started to read it in
};

/// The text that tells the problem after "no FILE_ID.DIZ read: ".
std::string_view MemberProblemText(MemberProblem problem);

struct ArchiveLimits {
  std::size_t mostBytes = 64 * 1024;
  std::chrono::milliseconds mostTime{2000};
  std::size_t mostHeaders = 65536;
};

struct MemberRead {
  MemberProblem problem = MemberProblem::kNone;
  std::string bytes;  // the whole member when problem is kNone, otherwise empty
};

/// Reads the member FILE_ID.DIZ, or else DESC.SDI, from the top level of the archive
/// at the host path: names compared without regard to letter case, a leading "./"
/// allowed, a member in a folder or one that is not a regular file (a link, a folder)
/// not taken. Only a regular file is opened, and a symbolic link is never followed.
/// Nothing is extracted or written. The walk stops at FILE_ID.DIZ, so damage after it
/// goes unseen. A member beyond `mostBytes` is refused, not cut; decompression stops
/// at that bound. Formats and filters are libarchive's own, never an outside program.
/// Never throws a Failure: every outcome is a value.
MemberRead ReadDescriptionMember(const std::string& hostPath, const ArchiveLimits& limits = {});

/// ReadDescriptionMember in a child process of its own (RunInChildProcess), so that an
/// upload that makes libarchive crash, allocate without end or loop ends that child
/// only: the outcome is then kDamaged, or kTooSlow when a time bound passed; kNoReader
/// when no child could be started. The way "/U/D" reads every upload.
MemberRead ReadDescriptionMemberApart(const std::string& hostPath, const ArchiveLimits& limits = {},
                                      const ChildBounds& bounds = {});

}  // namespace tolv
