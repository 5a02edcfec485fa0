// Fuzz target: an uploaded file, read for its FILE_ID.DIZ as "/U" with "/D" reads it,
// and the text cleaned into the new entry's description.
//
// Input: the first byte chooses the EXTDESC text (low two bits: none, "|", "+", a
// blank) and, with bit 2, takes two more bytes for the length of the entry's name, so
// the 32767-byte record bound is met by short texts too. The rest is the uploaded
// file. What it holds is cleaned as a member's text too, so every input reaches the
// cleaning, archive or not.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "areas/description_file.h"
#include "areas/upload_description.h"
#include "fuzz_support.h"
#include "textio/archive_member.h"
#include "textio/field_input.h"
#include "textio/file_channel.h"

namespace {

using tolv::fuzz::Require;

// The cleaning rule read literally, byte by byte.
std::vector<std::string> ModelLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 26) break;
    if (byte == '\r' || byte == '\n') {
      if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back((byte < 32 && byte != '\t') || byte == 127 ? ' ' : text[i]);
    }
  }
  std::vector<std::string> kept;
  for (std::string& line : lines) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (kept.empty() && line.empty()) continue;
    if (kept.size() < 1 + tolv::kMostFurtherLines) kept.push_back(line);
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  return kept;
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

void CheckDescription(std::string_view text, const std::string& marker, const std::string& name) {
  const std::vector<std::string> lines = tolv::DescriptionLines(text);
  Require(lines == ModelLines(text), "lines by the cleaning rule");

  std::optional<tolv::UploadDescription> upload = tolv::DescribeUpload(text, marker, name);
  const std::size_t room = tolv::kLongestString - name.size() - 1;
  Require(upload.has_value() == (!lines.empty() && room > 0),
          "no description exactly when no line is left");
  if (!upload) return;

  // The first line, cut at the room if it must be; then the further lines, whole, while
  // the record has room for them.
  std::string expected(WithoutLeadingBlanks(lines.front()));
  if (expected.size() > room) {
    expected.resize(room);
    while (!expected.empty() && (expected.back() == ' ' || expected.back() == '\t'))
      expected.pop_back();
  }
  std::vector<std::string> continuation;
  std::size_t used = expected.size();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (marker.empty()) {
      std::string_view line = WithoutLeadingBlanks(lines[i]);
      if (line.empty()) continue;
      if (used + 1 + line.size() > room) break;
      expected += ' ';
      expected += line;
      used += 1 + line.size();
    } else {
      std::string line = lines[i].empty() ? marker : marker + " " + lines[i];
      if (used + 2 + line.size() > room) break;
      used += 2 + line.size();
      continuation.push_back(line);
    }
  }
  while (!continuation.empty() && continuation.back() == marker) continuation.pop_back();

  const std::string& description = upload->description;
  Require(description == expected, "the description by the rule");
  Require(upload->continuation == continuation, "the continuation lines by the rule");
  Require(!description.empty(), "an empty description");
  Require(description.front() != ' ' && description.front() != '\t', "a leading blank");
  Require(description.back() != ' ' && description.back() != '\t', "a trailing blank");
  std::size_t record = name.size() + 1 + description.size();
  for (const std::string& line : upload->continuation) {
    Require(line.compare(0, marker.size(), marker) == 0, "a continuation line without the marker");
    record += 2 + line.size();
  }
  Require(record <= tolv::kLongestString, "a record longer than FILES.BBS reads");

  // Written as "/U" writes it, FILES.BBS reads it back as one record.
  std::string file = name + " " + description + "\r\n";
  for (const std::string& line : upload->continuation) file += line + "\r\n";
  tolv::fuzz::ScratchFile written("FILES.BBS", file);
  tolv::Area area;
  area.path = tolv::fuzz::ScratchFolder::Path() + "/";
  tolv::DescriptionTable table;
  tolv::DirectoryCache directories;
  tolv::FileChannels files(directories);
  tolv::LoadDescriptionFile(files, area, marker, table);
  Require(table.records.Count() == 1, "the entry read back as one record");
  std::string joined = name + " " + description;
  for (const std::string& line : upload->continuation) joined += "\r\n" + line;
  Require(table.records[1] == joined, "the record read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolv::fuzz::ByteReader input(data, size);
  const std::uint8_t choice = input.Byte();
  static constexpr const char* kMarkers[] = {"", "|", "+", " "};
  const std::string marker = kMarkers[choice & 3];
  // An entry name of the 8.3 kind, or one that leaves less than 4 KiB of the record.
  std::string name = "GAME.ZIP";
  if ((choice & 4) != 0) name.assign(tolv::kLongestString - 1 - input.Bits(2) % 4096, 'N');
  const std::string_view bytes = input.Rest();

  tolv::fuzz::ScratchFile upload("UPLOAD.ZIP", bytes);
  tolv::MemberRead read = tolv::ReadDescriptionMember(upload.path());
  const bool ok = read.problem == tolv::MemberProblem::kNone;
  Require(ok || read.bytes.empty(), "bytes with a problem");
  Require(read.bytes.size() <= tolv::ArchiveLimits{}.mostBytes, "a member beyond the bound");
  Require(tolv::MemberProblemText(read.problem) != "unknown problem", "a problem without text");

  // A lower bound refuses what does not fit and cuts nothing.
  if (ok) {
    tolv::ArchiveLimits small;
    small.mostBytes = 64;
    tolv::MemberRead bounded = tolv::ReadDescriptionMember(upload.path(), small);
    if (bounded.problem != tolv::MemberProblem::kTooSlow) {
      if (read.bytes.size() <= small.mostBytes)
        Require(bounded.problem == tolv::MemberProblem::kNone && bounded.bytes == read.bytes,
                "the same member under a bound it fits");
      else
        Require(bounded.problem == tolv::MemberProblem::kTooLarge && bounded.bytes.empty(),
                "a member over the bound refused");
    }
    CheckDescription(read.bytes, marker, name);
  }
  CheckDescription(bytes, marker, name);
  return 0;
}
