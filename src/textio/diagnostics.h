// The sysop's own messages on standard error, one line each, beside the console that
// stays as it always was: "tolv: " and what went wrong, with the file to fix.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tolv {

class Diagnostics {
 public:
  explicit Diagnostics(std::FILE* out) : out_(out) {}

  /// Writes "tolv: ", the text and a line end, at once.
  void Tell(std::string_view text);

 private:
  std::FILE* out_;
};

/// The text between double quotes, for a diagnostic: a control byte or a double quote
/// inside is written as \xHH, so the line stays one line.
std::string Quoted(std::string_view text);

/// The text as it stands, but for control bytes, written as \xHH: for names and paths,
/// whose backslashes stay.
std::string Visible(std::string_view text);

}  // namespace tolv
