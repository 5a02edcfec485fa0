/*
 * Words a failure twice: the console gets its message with module and address, the diagnostics get
 * what it is about.
 */
#include "run/failure_report.h"

#include <string>

#include "DOSKIT/terminal.h"

namespace tolv {

std::string FailureLine(const Failure& failure, const FailureSubject& where) {
  // The failure's own subject is used whole once either part is set; a missing name is not filled
  // in from the other one.
  const FailureSubject& subject = failure.subject().name.empty() && failure.subject().detail.empty()
                                      ? where
                                      : failure.subject();
  std::string line(failure.message());
  if (!subject.name.empty()) line += ": " + Visible(subject.name);
  if (!subject.detail.empty()) line += " (" + Visible(subject.detail) + ")";
  return line;
}

void ReportFailure(const Failure& failure, PrintChannel& console, Diagnostics& diagnostics,
                   const FailureSubject& where, FileChannels& files, bool interactive) {
  console.EndLine();
  std::string line(failure.message());
  line += " in module " + failure.module() + " at address " + failure.address();
  PrintText(console, line, Ending::kEndLine);
  console.Flush();
  diagnostics.Tell(FailureLine(failure, where));
  // Abandoned, not closed as after a good run, and before the wait below, so no file stays open
  // while the prompt stands.
  files.AbandonAll();
  if (interactive) {
    console.EndLine();
    PrintText(console, "Hit any key to return to system");
    // The prompt has no line end, so it is flushed before the wait.
    console.Flush();
    WaitForKey();
    console.EndLine();
    console.Flush();
  }
}

}  // namespace tolv
