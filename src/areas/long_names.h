// Long names in FILES.BBS (LONGNAMES): a name that holds a blank or must not begin a
// line as it stands is written between double quotes, and read back from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolv {

struct QuotedName {
  std::string name;       // between the quotes, a doubled quote made one
  std::string_view rest;  // what follows the closing quote
};

/// The name of a record that begins with a double quote: up to the closing quote on
/// its first line, a doubled quote standing for one. Nothing when the record does not
/// begin with a quote, the quote does not close on that line, or the name is empty.
std::optional<QuotedName> ReadQuotedName(std::string_view record);

/// The real name of a file as a new entry line begins with it, read back by
/// ReadQuotedName or as a plain name: as it is, or between double quotes (a quote
/// inside written twice) when it holds a blank, a tab or a double quote, begins with
/// a byte that makes a text line, or could begin with the EXTDESC text (begins with it,
/// or is the start of it). Nothing for a name that no entry can name: one holding a
/// control byte other than tab (a CR or LF would split the line), a wildcard "*" or "?"
/// (the entry would be a pattern), "\" or ":" (never searched for).
std::optional<std::string> EntryNameFor(std::string_view realName, std::string_view extDescMarker);

}  // namespace tolv
