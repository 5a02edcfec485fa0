/*
 * Works in two steps: the raw text of a description member is cleaned into lines, then as many of
 * them as one FILES.BBS record can hold are laid out for the entry. DescribeUpload relies on
 * DescriptionLines leaving neither the first nor the last line empty. A running byte count keeps
 * the name, its blank, the description and the continuation lines within the limit.
 */
#include "areas/upload_description.h"

#include "textio/field_input.h"

namespace tolv {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kDelete = 127;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(char c) {
  // Without the cast a signed char would make the bytes from 128 up negative, and the letters of
  // the code page would be blanked as controls.
  auto code = static_cast<unsigned char>(c);
  return (code < 32 && c != '\t') || c == kDelete;
}

void DropTrailingBlanks(std::string& line) {
  while (!line.empty() && IsBlank(line.back())) line.pop_back();
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  return line;
}

std::string CleanLine(std::string_view raw) {
  std::string line(raw);
  for (char& c : line)
    if (IsControl(c)) c = ' ';
  DropTrailingBlanks(line);
  return line;
}

}  // namespace

std::vector<std::string> DescriptionLines(std::string_view memberText) {
  std::string_view text = memberText.substr(0, memberText.find(kCtrlZ));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (lines.size() < 1 + kMostFurtherLines) {
    std::size_t end = text.find_first_of("\r\n", start);
    std::string line =
        CleanLine(text.substr(start, end == std::string_view::npos ? end : end - start));
    // Empty lines before the first text are not stored, so they do not use up the line limit.
    if (!line.empty() || !lines.empty()) lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    // A CR LF pair is stepped over as one line end; taken as two it would add an empty line after
    // each line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<UploadDescription> DescribeUpload(std::string_view memberText,
                                                std::string_view extDescMarker,
                                                std::string_view writtenName) {
  std::vector<std::string> lines = DescriptionLines(memberText);
  // The record FILES.BBS makes of the entry: the name, a blank, the description, and a
  // CR LF and the line for each continuation line.
  const std::size_t room =
      writtenName.size() < kLongestString ? kLongestString - writtenName.size() - 1 : 0;
  if (lines.empty() || room == 0) return std::nullopt;

  UploadDescription result;
  result.description = WithoutLeadingBlanks(lines.front());
  if (result.description.size() > room) {
    result.description.resize(room);
    DropTrailingBlanks(result.description);
  }
  std::size_t used = result.description.size();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (extDescMarker.empty()) {
      std::string_view line = WithoutLeadingBlanks(lines[i]);
      if (line.empty()) continue;
      // Stops instead of skipping, so that no shorter later line is joined on after a gap.
      if (used + 1 + line.size() > room) break;
      result.description += ' ';
      result.description += line;
      used += 1 + line.size();
    } else {
      std::string line(extDescMarker);
      if (!lines[i].empty()) line += ' ' + lines[i];
      // With the marker "|" and the line "abc" the text is "| abc", 5 bytes, and costs 7 with its
      // CR LF.
      if (used + 2 + line.size() > room) break;
      used += 2 + line.size();
      result.continuation.push_back(std::move(line));
    }
  }
  // A line that did not fit may leave an empty one last.
  while (!result.continuation.empty() && result.continuation.back() == extDescMarker)
    result.continuation.pop_back();
  return result;
}

}  // namespace tolv
