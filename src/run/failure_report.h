// The report that ends a failed run.
#pragma once

#include <string>

#include "base/failure.h"
#include "textio/diagnostics.h"
#include "textio/file_channel.h"
#include "textio/print.h"

namespace tolv {

/// The failure in the words of the diagnostics: "<message>: <name> (<detail>)", the
/// name and detail of what it is about, or those of `where` for a failure that does
/// not say (the area the run was in, the configuration).
std::string FailureLine(const Failure& failure, const FailureSubject& where);

/// Writes the report on the console: an empty line's line end, then
/// "<message> in module <module> at address <XXXX:XXXX>", and the FailureLine on the
/// diagnostics. Then closes every open file: a listing or FILES.BBS being replaced
/// stays as it was. On an interactive console it then asks for a key and waits.
void ReportFailure(const Failure& failure, PrintChannel& console, Diagnostics& diagnostics,
                   const FailureSubject& where, FileChannels& files, bool interactive);

}  // namespace tolv
