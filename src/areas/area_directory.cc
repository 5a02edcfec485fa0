#include "areas/area_directory.h"

#include "textio/os_file.h"

namespace tolv {

void ReadAreaDirectory(RunState& run, const Area& area) {
  if (int error = run.search.ReadDirectory(area.path))
    Fail(FailureForError(error, OsOperation::kReadDirectory));
}

int FindFirstInArea(RunState& run, const Area& area, std::string_view name) {
  int found = run.search.FindFirst(area.path, name);
  if (int error = run.search.readError()) Fail(FailureForError(error, OsOperation::kReadDirectory));
  return found;
}

}  // namespace tolv
