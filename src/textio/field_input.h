// Reading text files by comma-separated fields and by whole lines.
#pragma once

#include <string>

#include "base/failure.h"
#include "textio/file_channel.h"

namespace tolv {

/// The longest string TOLV holds; a longer field, line or record is
/// "Illegal function call".
inline constexpr std::size_t kLongestString = 32767;

/// True when nothing is left to read before the end of the file or its first Ctrl-Z.
bool AtEndOfFile(FileChannel& channel, CallSite site = CallSite::Here());

// Line ends, in fields and lines alike: CR LF, LF CR, a CR alone and an LF alone each
// end one line, so DOS, Unix and mixed text files all read line for line.

/// Reads one comma-separated field: leading blanks skipped, leading blanks and tabs and
/// trailing blanks trimmed; a double quote keeps everything up to the closing quote,
/// commas and line ends included. A field ends at a comma, at a line end or at the
/// end of the file. NUL bytes are dropped.
/// "Input past end of file" when nothing but blanks is left.
std::string ReadField(FileChannel& channel, CallSite site = CallSite::Here());

/// Reads the rest of the current line, exactly as it stands but for NUL bytes; the
/// line end is taken but not kept. "Input past end of file" at the end of the file.
std::string ReadLine(FileChannel& channel, CallSite site = CallSite::Here());

}  // namespace tolv
