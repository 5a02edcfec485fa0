/*
 * Loads FILES.BBS into records and takes a record apart into name and description. Loading joins
 * continuation lines to the record before them, so one record may span several lines. IsEntryLine
 * tells which records list a file, and ReadEntry splits such a record, falling back to SplitEntry
 * when no quoted name is read. The descriptions returned are views into the caller's record and
 * last only as long as its bytes do.
 */
#include "areas/description_file.h"

#include <algorithm>

#include "areas/long_names.h"
#include "textio/field_input.h"

namespace tolv {

std::string DescriptionFileName(const Area& area) { return area.path + "FILES.BBS"; }

std::string BackupFileName(const Area& area) { return area.path + std::string(kBackupFileName); }

void LoadDescriptionFile(FileChannels& files, const Area& area, std::string_view extDescMarker,
                         DescriptionTable& table) {
  // Only the records are emptied here; the keep marks stay as they were, for the caller to size to
  // the new count.
  table.records.Clear();
  int number = files.NextFreeFileNumber();
  files.OpenFile(DescriptionFileName(area), number, OpenMode::kInput);
  FileChannel& file = files.Channel(number);
  table.unixText = file.unixText();
  table.version = file.version();
  while (!AtEndOfFile(file)) {
    std::string line = ReadLine(file);
    bool continues = !extDescMarker.empty() && line.starts_with(extDescMarker);
    if (!continues) {
      table.records.Add(std::move(line));
      continue;
    }
    // A continuation line with no record before it has nothing to join.
    if (table.records.Count() == 0) continue;
    std::string& record = table.records[table.records.Count()];
    // The 2 is the CR LF of the joint: a record of 32000 bytes can still take a line of 765.
    if (record.size() + 2 + line.size() > kLongestString)
      Fail(FailureNumber::kIllegalFunctionCall,
           file.SubjectAtLine(file.Offset(), "a joined record longer than 32767 bytes"));
    record += "\r\n";
    record += line;
  }
  files.CloseFile(number);
}

bool IsEntryLine(std::string_view record) {
  return !record.empty() &&
         std::string_view(" .\\/[]:|<>+=;,").find(record.front()) == std::string_view::npos;
}

Entry SplitEntry(std::string_view record) {
  auto blank = record.find(' ');
  if (blank == std::string_view::npos) return Entry{record, {}};
  std::string_view description = record.substr(blank);
  // With nothing but blanks the search gives npos, which min cuts to the length, so the
  // description becomes empty.
  description.remove_prefix(std::min(description.find_first_not_of(' '), description.size()));
  return Entry{record.substr(0, blank), description};
}

NamedEntry ReadEntry(std::string_view record, bool longNames) {
  if (longNames) {
    if (auto quoted = ReadQuotedName(record)) {
      std::string_view description = quoted->rest;
      description.remove_prefix(std::min(description.find_first_not_of(' '), description.size()));
      return NamedEntry{std::move(quoted->name), description};
    }
  }
  Entry entry = SplitEntry(record);
  return NamedEntry{std::string(entry.name), entry.description};
}

}  // namespace tolv
