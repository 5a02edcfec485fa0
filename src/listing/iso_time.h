// Dates and times of the JSON listing: ISO 8601 local time with its offset from UTC.
#pragma once

#include <string>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/dos_clock.h"

namespace tolv {

/// "YYYY-MM-DDThh:mm:ss+hh:mm": the local time, then its offset from UTC, which is the
/// local time less the moment it names, rounded to the minute ("+00:00" in UTC,
/// "-05:00" west of it). A year beyond 0 to 9999 is written with its sign.
std::string IsoLocalTime(const FileStatus& status);
/// The same for the clock's reading; the hundredths are left out.
std::string IsoLocalTime(const ClockReading& clock);

}  // namespace tolv
