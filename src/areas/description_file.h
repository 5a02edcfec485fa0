// FILES.BBS: the records of an area's description file, and what an entry holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "areas/name_table.h"
#include "state/settings.h"
#include "textio/file_channel.h"

namespace tolv {

/// The records of one area's FILES.BBS in slots 1 to Count(), with the keep mark of
/// each slot for the rewrite.
struct DescriptionTable {
  NameTable records;
  std::vector<bool> keep;
  bool unixText = false;  // LF line ends and no CR: the rewrite keeps them
  FileVersion version;    // the file as it stood when it was read
};

/// Reads the area's FILES.BBS (its path followed directly by "FILES.BBS") into the
/// table. With a non-empty EXTDESC marker, a line that begins with it is joined to
/// the record before it with CR LF; one before any record is dropped. A record longer
/// than 32767 bytes is "Illegal function call"; a file that cannot be read ends the run.
/// No line holds a CR or LF of its own, so every CR LF in a record is such a joint.
void LoadDescriptionFile(FileChannels& files, const Area& area, std::string_view extDescMarker,
                         DescriptionTable& table);

/// True when the record lists a file: not empty, and its first byte none of
/// blank . \ / [ ] : | < > + = ; ,
bool IsEntryLine(std::string_view record);

struct Entry {
  std::string_view name;         // up to the first blank
  std::string_view description;  // after it, leading blanks removed
};
/// The file name and description of an entry line.
Entry SplitEntry(std::string_view record);

struct NamedEntry {
  std::string name;              // the file name as the entry gives it
  std::string_view description;  // leading blanks removed
};
/// The file name and description of an entry line as SplitEntry reads them; under
/// LONGNAMES, a line that begins with a double quote takes its name from between the
/// quotes (ReadQuotedName) and its description from what follows the closing quote. A
/// quote that does not close on the line is read as without LONGNAMES.
NamedEntry ReadEntry(std::string_view record, bool longNames);

/// The path of an area's FILES.BBS.
std::string DescriptionFileName(const Area& area);

/// Under BACKUP, FILES.BBS as it was before the run first changed it, beside it. "/U"
/// never adds it.
constexpr std::string_view kBackupFileName = "FILES.BAK";
/// The path of an area's FILES.BAK.
std::string BackupFileName(const Area& area);

}  // namespace tolv
