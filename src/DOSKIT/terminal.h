// The console device: whether the standard streams are a terminal, and the one key
// that a failure report waits for.
#pragma once

namespace tolv {

/// Opens /dev/null as each of standard input, output and error that is closed, so that
/// no file the run opens takes the place of one: the console would write into it.
void OpenClosedStandardStreams();

/// True when standard output is a terminal.
bool StandardOutputIsTerminal();

/// True when standard input and standard output are both terminals.
bool ConsoleIsInteractive();

/// Pauses briefly, discards the keys typed ahead, then waits for one key press,
/// read in raw mode and not echoed.
void WaitForKey();

/// A write beyond a file-size limit must fail as a full disk does, and a console
/// piped to a reader that went away must not end the run in the middle of its file
/// work: neither may end the process with a signal.
void IgnoreSignalsOfWrites();

}  // namespace tolv
