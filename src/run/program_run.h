// The run from start to end: configuration, listings, every area in order, the
// closing lines and the elapsed time.
#pragma once

#include <string_view>

#include "listing/listings.h"
#include "state/run_options.h"
#include "state/run_state.h"
#include "textio/console.h"
#include "textio/diagnostics.h"

namespace tolv {

/// Exit statuses of a run.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUnknownKeywords = 2;
inline constexpr int kExitUsage = 2;  // a command line that cannot be run

/// Runs TOLV on the configuration the command tail names and returns the exit status.
/// A failure anywhere ends the run here, with its report on the console and every
/// open file closed. What the sysop must fix is told on the diagnostics too.
/// With `options.quiet` the console is held as a log and written out only when the
/// run does not end normally. With `options.dryRun` no file is changed; after the log
/// come the changes to each FILES.BBS as a unified diff and what each listing would be.
int RunProgram(const RunOptions& options, std::string_view commandTail, Console& console,
               Diagnostics& diagnostics, bool interactive);

/// The current area's console row, DIRHEADER, update pass, scan pass and DIRFOOTER;
/// its counts are then added to the run's.
void ProcessArea(RunState& run, Listings& listings);

}  // namespace tolv
