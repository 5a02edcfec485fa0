/*
 * Writes each message as one string and flushes it; one escaping loop serves both Quoted and
 * Visible.
 */
#include "textio/diagnostics.h"

namespace tolv {

void Diagnostics::Tell(std::string_view text) {
  std::string line = "tolv: ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

namespace {

// The text with control bytes, and those that `escaped` picks, written as \xHH.
template <typename Escaped>
std::string Escaping(std::string_view text, Escaped escaped) {
  std::string shown;
  for (char c : text) {
    // Unsigned, because a char above 127 may be negative and would then count as below 32.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || escaped(c)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

}  // namespace

// A backslash becomes \x5C, so one already in the text cannot pass for the start of an escape.
std::string Quoted(std::string_view text) {
  return "\"" + Escaping(text, [](char c) { return c == '"' || c == '\\'; }) + "\"";
}

std::string Visible(std::string_view text) {
  return Escaping(text, [](char) { return false; });
}

}  // namespace tolv
