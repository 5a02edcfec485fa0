// The configuration file: a flat sequence of comma-separated fields, each keyword
// followed by its own fields.
#pragma once

#include <string>
#include <string_view>

#include "state/settings.h"
#include "textio/diagnostics.h"
#include "textio/file_channel.h"
#include "textio/print.h"

namespace tolv {

/// The configuration file named by the command tail: the tail without its leading
/// blanks, a to z upper-cased, everything after them kept; "TOLV.CFG" for an empty
/// tail or one of blanks only.
std::string ConfigurationName(std::string_view commandTail);

/// Reads the configuration file into the settings. Every unknown keyword gets its
/// "UNKNOWN COMMAND: " line on the console and sets `unknownKeywordSeen`; reading goes
/// on with the field after it. A keyword whose value cannot be used (an empty
/// DATEFORMAT, an unknown CODEPAGE, ...) gets an "INVALID <keyword>: " line and sets
/// `invalidSettingSeen`. Each is also told on the diagnostics with the file name and
/// line, as `TOLV.CFG:7: unknown keyword "HEADR" (did you mean HEADER?)`. The colours
/// are left as read. A file that cannot be opened or that ends inside a keyword's
/// fields ends the run.
Settings ReadConfiguration(FileChannels& files, PrintChannel& console, Diagnostics& diagnostics,
                           std::string_view name);

/// ESC "[0;" code "m".
std::string MakeColorSequence(std::string_view code);

}  // namespace tolv
