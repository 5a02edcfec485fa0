/*
 * Turns read errors of the run's directory search into the end of the run, and starts the next
 * area's reading early.
 */
#include "areas/area_directory.h"

#include "textio/os_file.h"

namespace tolv {

void ReadAreaDirectory(RunState& run, const Area& area) {
  if (int error = run.search.ReadDirectory(area.path)) FailUnreadableDirectory(error);
}

int FindFirstInArea(RunState& run, const Area& area, std::string_view name) {
  int found = run.search.FindFirst(area.path, name);
  // Asked before the result is returned, so that an unreadable directory does not pass for a
  // missing name.
  if (int error = run.search.readError()) FailUnreadableDirectory(error);
  return found;
}

void FailUnreadableDirectory(int error) {
  Fail(FailureForError(error, OsOperation::kReadDirectory));
}

void ReadNextAreaAhead(RunState& run) {
  // Areas are numbered from 1 but stored from 0: with currentArea 2, areas[2] is the third.
  if (run.currentArea >= 1 && run.currentArea < run.settings.areaCount())
    run.search.ReadDirectoryAhead(
        run.settings.areas[static_cast<std::size_t>(run.currentArea)].path);
}

}  // namespace tolv
