// The directory of one area, as the passes search it. A directory that is there but
// cannot be read must never pass for an empty one: every entry would count as missing,
// and "/K/W" would empty FILES.BBS.
#pragma once

#include <string_view>

#include "state/run_state.h"
#include "state/settings.h"

namespace tolv {

/// Reads the area's directory at the start of its processing, before anything of the
/// area is written. A directory that exists but cannot be read ends the run with why
/// ("Path/File access error", "Device I/O error", "Too many files"); a missing one is
/// left to the opening of its FILES.BBS.
void ReadAreaDirectory(RunState& run, const Area& area);

/// FindFirst for the name or pattern in the area's directory. A directory that can no
/// longer be read ends the run as in ReadAreaDirectory.
int FindFirstInArea(RunState& run, const Area& area, std::string_view name);
/// Ends the run for a directory that could not be read, as FindFirstInArea does; for
/// a readError() met ahead of the point where the run reports it.
[[noreturn]] void FailUnreadableDirectory(int error);

/// A worker reads the directory of the area after the current one
/// (DirectorySearch::ReadDirectoryAhead), so that the area finds it read. The reading
/// goes on while this area's lines are written and its FILES.BBS is replaced, whose
/// flush to disk would otherwise leave the run waiting idle. A file TOLV creates or
/// replaces in that directory drops it (DirectoryCache::Forget), and it is used only
/// while the directory is as it was read.
void ReadNextAreaAhead(RunState& run);

}  // namespace tolv
