// The scan of one area: every FILES.BBS record listed as text, as a found file or as
// a missing one, and FILES.BBS written back on request.
#pragma once

#include "areas/name_table.h"
#include "listing/listings.h"
#include "state/run_state.h"
#include "state/settings.h"

namespace tolv {

/// The DOS names of the area's files that the NOFILE patterns match, sorted; a file
/// matched by two patterns is held twice.
NameTable BuildNofileMatches(RunState& run, const Area& area);

/// Reads the area's FILES.BBS, sorts it with "/S", lists every record in the open
/// listings and counts the files found into areaFiles and areaBytes; hides NOFILE
/// entries, marks missing ones with "/M", drops them with "/K", and with "/W" writes
/// the kept records back as the new FILES.BBS, replacing the old one in one step.
/// False when another program changed FILES.BBS between the reading and the rewrite:
/// then nothing it wrote is lost (see FileChannels::CloseFile), and the area must be
/// read and processed anew.
bool ScanArea(RunState& run, Listings& listings, const Area& area, const NameTable& nofileMatches);

}  // namespace tolv
