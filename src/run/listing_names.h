// The listings a configuration asks for, by name: what the run writes for its callers,
// and what it must never write over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/settings.h"
#include "textio/file_channel.h"

namespace tolv {

struct ListingName {
  std::string_view keyword;  // AVAIL, AVAILANSI, ...
  const std::string* name;   // as the configuration wrote it
};

/// Every listing the settings ask for, in the order the run opens them.
std::vector<ListingName> ListingNamesOf(const Settings& settings);

/// Ends the run with "File already open" when a listing names the configuration file
/// or the FILES.BBS of any area: the same file (device and inode), or the same
/// resolved path for one not there yet. Under BACKUP the FILES.BAK of an area that
/// "/U" or "/W" may change is written too, and may be neither a listing nor the
/// configuration file. Done before any listing is opened, so that nothing is created,
/// emptied or changed. A name that does not resolve is left to its own opening, which
/// reports it.
void RefuseListingsOverInputs(FileChannels& files, const Settings& settings,
                              std::string_view configurationName);

}  // namespace tolv
