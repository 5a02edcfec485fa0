// The description "/U" gives a new file from the FILE_ID.DIZ (or DESC.SDI) of its
// archive: the member's text cleaned, in the form EXTDESC asks for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolv {

/// The most lines after the first that a description member gives.
inline constexpr std::size_t kMostFurtherLines = 20;

/// The member's text as lines, bytes kept in the board's code page: everything from
/// the first Ctrl-Z on dropped; lines ended by CR LF, LF or CR; every control byte
/// but tab (0 to 31, and 127) made a blank; trailing blanks and tabs dropped; empty
/// lines at the start and the end dropped; at most 1 + kMostFurtherLines lines. Empty
/// lines in between are kept. No lines at all when nothing is left.
std::vector<std::string> DescriptionLines(std::string_view memberText);

struct UploadDescription {
  std::string description;                // the rest of the entry line, after the name and a blank
  std::vector<std::string> continuation;  // the lines after the entry line, each complete
};

/// What the new entry `writtenName` (as it goes into FILES.BBS) is given from the
/// member's text; std::nullopt when the text is empty once cleaned. The first line,
/// without its leading blanks and tabs, is the description. With an EXTDESC text, each
/// further line becomes a continuation line: the EXTDESC text, a blank and the line,
/// or the EXTDESC text alone for an empty line. Without one, the further lines, without
/// their leading blanks and tabs, are joined to the first with single blanks; empty
/// ones add nothing. The entry and its continuation lines, as FILES.BBS joins them
/// into one record, never pass the 32767 bytes of a record: a first line too long is
/// cut there, and further lines are taken whole while they fit.
std::optional<UploadDescription> DescribeUpload(std::string_view memberText,
                                                std::string_view extDescMarker,
                                                std::string_view writtenName);

}  // namespace tolv
