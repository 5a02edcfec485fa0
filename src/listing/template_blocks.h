// HEADER, FOOTER, DIRHEADER and DIRFOOTER: configured lines with "!" macros.
#pragma once

#include <string_view>

#include "DOSKIT/dos_clock.h"
#include "state/run_state.h"
#include "state/settings.h"
#include "textio/print.h"

namespace tolv {

/// The values the macros print, as the run holds them when a block is written.
struct MacroValues {
  int areaCount = 0;                         // !C
  int currentArea = 0;                       // !D
  std::string_view description;              // !E, empty unless an area is current
  std::string_view path;                     // !F
  RunTotals totals;                          // !H !I !J !K
  ClockReading (*readClock)() = &ReadClock;  // !A !B read it each time they are met
};

/// The macro values of the run at this moment.
MacroValues MacroValuesOf(const RunState& run);

/// Writes the text with its macros expanded, then the line end. "!" and the character
/// after it form a macro: A date, B time, C area count, D area number, E description,
/// F path, G nothing, H and I the area's files and bytes, J and K the run's; letters in
/// either case. Any other character stands for itself; a last "!" writes nothing.
void WriteTemplateLine(PrintChannel& listing, std::string_view text, const MacroValues& values);

}  // namespace tolv
