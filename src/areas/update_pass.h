// The update of one area: the files of its directory that FILES.BBS does not list
// yet are added to it.
#pragma once

#include "areas/name_table.h"
#include "state/run_state.h"
#include "state/settings.h"

namespace tolv {

/// Appends to the area's FILES.BBS one line per ordinary file of the directory that
/// no entry line names (byte for byte, as the directory search returns it) and no
/// NOFILE pattern matches: the name, a blank and the UPDATE text, in byte order. A
/// last line without a line end is ended first; a FILES.BBS with Unix line ends gets
/// Unix line ends. A missing FILES.BBS ends the run; it is never created here.
/// Under LONGNAMES an entry also names the file the scan finds by it, and the new
/// lines hold real names (EntryNameFor); a file whose name no entry can hold is told
/// on standard error and not added.
/// With "/D" among the area's options each new file is read as an upload in a child
/// process (ReadDescriptionMemberApart): the description of its FILE_ID.DIZ or DESC.SDI
/// (DescribeUpload) replaces the UPDATE text, its continuation lines following the
/// entry line. A file that is no archive, or holds no such member, or one left empty
/// once cleaned, gets the UPDATE text; so does one that could not be read, which is
/// also told on standard error with the reason.
void UpdateArea(RunState& run, const Area& area, const NameTable& nofileMatches);

}  // namespace tolv
