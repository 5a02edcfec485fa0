// The lines of the plain and the ANSI listing, other than the template blocks.
// Every line goes to each listing that is open, the plain one first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DOSKIT/directory_search.h"
#include "run/run_state.h"
#include "run/settings.h"

namespace tolv {

/// The three opening lines: empty (the ANSI listing: its text colour alone), the
/// banner, empty.
void WriteListingOpening(FileChannel& listing, bool ansi, const ColorSet& colors);

/// "Area", the number in free form, the description from column 10; one line per area,
/// then an empty line.
void WriteAreaIndex(const Listings& listings, const Settings& settings);

/// Name in 12 columns and a blank, size in 8 and a blank, date as day-month-year and
/// a blank, then the description; the size and date left out under NOSIZE / NODATE.
void WriteEntryLine(const Listings& listings, const Settings& settings, std::string_view name,
                    std::string_view description, std::int64_t size, const DosDate& date);

/// Name in 12 columns and a blank, the MISSING text, the description.
void WriteMissingLine(const Listings& listings, const Settings& settings, std::string_view name,
                      std::string_view description);

/// A FILES.BBS record that lists no file, as it was read.
void WriteTextLine(const Listings& listings, const ColorSet& colors, std::string_view record);

/// The ANSI listing's last line: ESC "[0m".
void WriteColorReset(const Listings& listings);

/// "???", "Jan" to "Dec" for months 0 to 12, and an empty text beyond.
std::string_view MonthText(int month);

}  // namespace tolv
