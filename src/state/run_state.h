// The state of one run, handed to the operations that need it.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "DOSKIT/directory_search.h"
#include "state/run_options.h"
#include "state/settings.h"
#include "textio/console.h"
#include "textio/diagnostics.h"
#include "textio/file_channel.h"

namespace tolv {

/// A byte count with more bytes added. A sum beyond 64 bits (sparse files of exabytes,
/// which tmpfs and XFS let anyone make) stays at the largest count, never negative.
inline std::int64_t AddBytes(std::int64_t count, std::int64_t more) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  return more > 0 && count > kMost - more ? kMost : count + more;
}

/// Files found and their bytes: of the current area, and of the areas finished so far.
struct RunTotals {
  std::int64_t areaFiles = 0;
  std::int64_t areaBytes = 0;
  std::int64_t runFiles = 0;
  std::int64_t runBytes = 0;

  /// One more file of the current area.
  void CountFile(std::int64_t size) {
    ++areaFiles;
    areaBytes = AddBytes(areaBytes, size);
  }
  /// The current area's counts added to the run's, once the area is finished.
  void AddAreaToRun() {
    runFiles += areaFiles;
    runBytes = AddBytes(runBytes, areaBytes);
  }
};

struct RunState {
  RunState(Console& theConsole, Diagnostics& theDiagnostics, DirectoryCache& theDirectories,
           FileChannels& theFiles, DirectorySearch& theSearch)
      : console(theConsole),
        diagnostics(theDiagnostics),
        directories(theDirectories),
        files(theFiles),
        search(theSearch) {}

  RunOptions options;  // from the command line
  Settings settings;   // as read; the colours made into sequences after reading
  RunTotals totals;
  // The area the macros and the index see: 0 before the areas, then each area in
  // turn, and areaCount + 1 once the loop over them has ended.
  int currentArea = 0;
  int progressColumn = 1;
  Console& console;
  Diagnostics& diagnostics;     // standard error
  DirectoryCache& directories;  // what files and search find, and its worker threads
  FileChannels& files;
  DirectorySearch& search;
};

inline void ShowProgress(RunState& run, std::string_view text) {
  ShowProgress(run.console, run.progressColumn, text);
}

}  // namespace tolv
