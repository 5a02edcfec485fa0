/*
 * Writes names between double quotes where a plain one would be misread, and reads them back:
 * ReadQuotedName undoes the quoting of EntryNameFor.
 */
#include "areas/long_names.h"

#include "areas/description_file.h"

namespace tolv {

std::optional<QuotedName> ReadQuotedName(std::string_view record) {
  if (!record.starts_with('"')) return std::nullopt;
  QuotedName quoted;
  for (std::size_t at = 1; at < record.size(); ++at) {
    char c = record[at];
    if (c == '\r' || c == '\n') break;
    if (c != '"') {
      quoted.name.push_back(c);
    } else if (at + 1 < record.size() && record[at + 1] == '"') {
      // The pair gives one quote and its second half is skipped: "a""b" reads as a"b.
      quoted.name.push_back('"');
      ++at;
    } else {
      if (quoted.name.empty()) break;
      quoted.rest = record.substr(at + 1);
      return quoted;
    }
  }
  return std::nullopt;
}

std::optional<std::string> EntryNameFor(std::string_view realName, std::string_view extDescMarker) {
  if (realName.empty()) return std::nullopt;
  // A line that began with the EXTDESC text would continue the record before it.
  bool quote = !IsEntryLine(realName) ||
               (!extDescMarker.empty() &&
                (realName.starts_with(extDescMarker) || extDescMarker.starts_with(realName)));
  // Unsigned, so that bytes from 128 up do not count as control bytes.
  for (unsigned char c : realName) {
    if ((c < 32 && c != '\t') || c == '*' || c == '?' || c == '\\' || c == ':') return std::nullopt;
    if (c == ' ' || c == '\t' || c == '"') quote = true;
  }
  if (!quote) return std::string(realName);
  std::string written = "\"";
  for (char c : realName) {
    if (c == '"') written.push_back('"');
    written.push_back(c);
  }
  written.push_back('"');
  // Quoting can itself produce the marker: with the marker "A, the name A b is written "A b" and
  // would be joined to the record before it.
  if (!extDescMarker.empty() && written.starts_with(extDescMarker)) return std::nullopt;
  return written;
}

}  // namespace tolv
