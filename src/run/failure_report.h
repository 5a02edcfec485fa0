// The report that ends a failed run.
#pragma once

#include "base/failure.h"
#include "textio/file_channel.h"
#include "textio/print.h"

namespace tolv {

/// Writes the report on the console: an empty line's line end, then
/// "<message> in module <module> at address <XXXX:XXXX>". Then closes every open file,
/// so what was printed into it up to the failure is kept (a FILES.BBS being replaced
/// stays as it was). On an interactive console it then asks for a key and waits.
void ReportFailure(const Failure& failure, PrintChannel& console, FileChannels& files,
                   bool interactive);

}  // namespace tolv
