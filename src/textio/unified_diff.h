// What a rewrite would change in a text file, shown as `diff -u` shows it, so a sysop
// can read it and `patch` can apply it.
#pragma once

#include <string>
#include <string_view>

namespace tolv {

/// The changes from `before` to `after`, the bytes of one file, in the unified form of
/// `diff -u`: "--- <path>", "+++ <path> (after tolv)", then hunks with three lines of
/// context. A line is everything up to and with its LF, so a CR before the LF stays a
/// byte of the line and each line shows the file's own line end (CR LF or LF); a last
/// line without LF is followed by "\ No newline at end of file". Header and hunk
/// lines end with LF. A path holding a control byte is written in C quotes, as diff
/// does, so each header stays one line. Empty when the bytes are the same.
///
/// Lines common to the start and end are taken off first; the rest is compared by
/// Myers' algorithm where the edit distance is small, otherwise by anchoring on the
/// lines found exactly once on each side (so a wholly sorted file stays fast). The
/// result is always exact, and minimal but for pathological inputs.
std::string UnifiedDiff(std::string_view path, std::string_view before, std::string_view after);

}  // namespace tolv
