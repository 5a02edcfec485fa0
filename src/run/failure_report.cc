#include "run/failure_report.h"

#include <string>

#include "DOSKIT/terminal.h"

namespace tolv {

void ReportFailure(const Failure& failure, PrintChannel& console, FileChannels& files,
                   bool interactive) {
  console.EndLine();
  std::string line(failure.message());
  line += " in module " + failure.module() + " at address " + failure.address();
  PrintText(console, line, Ending::kEndLine);
  console.Flush();
  files.AbandonAll();
  if (interactive) {
    console.EndLine();
    PrintText(console, "Hit any key to return to system");
    console.Flush();
    WaitForKey();
    console.EndLine();
    console.Flush();
  }
}

}  // namespace tolv
