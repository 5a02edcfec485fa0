// FILES.BBS on any bytes: read into records with continuation lines joined, every
// record told entry or text and split, the records sorted. The first input byte picks
// the EXTDESC marker; the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "areas/QUICKSTR/sort_range.h"
#include "areas/description_file.h"
#include "base/failure.h"
#include "fuzz_support.h"
#include "text_model.h"
#include "textio/field_input.h"
#include "textio/file_channel.h"

namespace {

using tolv::fuzz::Require;

// Works out which records the input should give by running the line rules and the joining rule in
// a model, then loads the same bytes from a scratch file with tolv::LoadDescriptionFile. Both
// sides use one marker, taken off the front of the input first, and must agree on failure as well
// as on contents. After a load that succeeds, each record is checked as entry or text, and copies
// of the table are sorted whole and in part.
constexpr std::size_t kLargestInput = 40000;

// Low two bits: no marker, "|", "+" or a blank; with bit 2 set, the marker is instead
// the next 1 to 4 input bytes, whatever they are.
std::string MarkerOf(tolv::fuzz::ByteReader& input) {
  std::uint8_t choice = input.Byte();
  // Bits 3 and 4 hold the length less one: 0x1C has bit 2 set and 3 in those bits, so it asks for
  // four bytes.
  if ((choice & 4) != 0) return std::string(input.Text(((choice >> 3) & 3) + 1u));
  static constexpr const char* kMarkers[] = {"", "|", "+", " "};
  return kMarkers[choice & 3];
}

// The records the joining rule makes of the file's lines, read by the line rules.
// Empty when a line is over the string limit: the reading then has to fail.
std::optional<std::vector<std::string>> ExpectedRecords(std::string_view bytes,
                                                        const std::string& marker) {
  tolv::fuzz::TextModel file(bytes);
  std::vector<std::string> records;
  while (!file.AtEnd()) {
    tolv::fuzz::TextModel::Result line = file.Line();
    if (line.outcome != tolv::fuzz::TextModel::Result::Outcome::kValue) return std::nullopt;
    // An empty marker would be a prefix of every line and join the whole file into nothing, so it
    // is ruled out first.
    bool continues = !marker.empty() && line.value.size() >= marker.size() &&
                     line.value.compare(0, marker.size(), marker) == 0;
    // A continuation line that comes before any record has nothing to join and is dropped without
    // a failure.
    if (!continues) {
      records.push_back(line.value);
    } else if (!records.empty()) {
      // The 2 is the CR LF put between the parts. A joined record of exactly kLongestString bytes
      // still passes; one byte more must fail.
      if (records.back().size() + 2 + line.value.size() > tolv::kLongestString) return std::nullopt;
      // The marker stays in the text: with "|", the lines "A.ZIP Fun" and "|more" become "A.ZIP
      // Fun", CR LF, "|more".
      records.back() += "\r\n" + line.value;
    }
  }
  return records;
}

// Reads the record by hand beside IsEntryLine and SplitEntry. SplitEntry is called only for a
// record that counts as an entry.
void CheckEntry(std::string_view record) {
  static constexpr std::string_view kTextStarts = " .\\/[]:|<>+=;,";
  bool entry = !record.empty() && kTextStarts.find(record.front()) == std::string_view::npos;
  Require(tolv::IsEntryLine(record) == entry, "entry test by the first byte");
  if (!entry) return;

  tolv::Entry split = tolv::SplitEntry(record);
  // Without a blank this is npos: the name is then the whole record and the description stays
  // empty. "A.ZIP   Fun" gives "A.ZIP" and "Fun".
  std::size_t blank = record.find(' ');
  std::string_view name = record.substr(0, blank);
  std::string_view description;
  if (blank != std::string_view::npos) {
    description = record.substr(blank);
    while (!description.empty() && description.front() == ' ') description.remove_prefix(1);
  }
  Require(split.name == name, "entry name up to the first blank");
  Require(split.description == description, "description after the blanks");
  Require(!split.name.empty(), "an entry line has a name");
  // Comparing addresses shows that the name is a view into the record and not a copy, so it is
  // valid only as long as the record is.
  Require(split.name.data() == record.data(), "the name starts the record");
  // An empty description is exempt because its pointer need not lie in the record.
  Require(split.description.empty() ||
              split.description.data() + split.description.size() == record.data() + record.size(),
          "the description ends the record");
}

// Compares bytes as unsigned, so 0x80 sorts after 0x7F even where char is signed. When one string
// begins the other, the shorter comes first.
bool ByteOrder(const std::string& a, const std::string& b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Sorts copies, since the unsorted records are the reference for both parts of the check. Records
// occupy slots 1 to Count(), and SortRange takes both bounds as inclusive.
void CheckSort(const tolv::NameTable& records, std::string_view contents) {
  // The whole table, as "/S" sorts it.
  tolv::NameTable sorted = records;
  tolv::SortRange(sorted.slots(), 1, sorted.Count());
  std::vector<std::string> expected(records.slots().begin() + 1, records.slots().end());
  std::sort(expected.begin(), expected.end(), ByteOrder);
  // Given both end iterators, std::equal compares lengths too, so a lost or added slot fails here.
  Require(std::equal(expected.begin(), expected.end(), sorted.slots().begin() + 1,
                     sorted.slots().end()),
          "sorted into byte order");
  Require(sorted[0] == records[0], "slot 0 untouched");

  // A range that the file's bytes pick, out-of-range and reversed ones included.
  std::uint32_t pick = 2166136261u;
  // The range depends on nothing but the contents, so a failing input fails again when replayed.
  // The unsigned product wraps without harm.
  for (unsigned char byte : contents) pick = (pick ^ byte) * 16777619u;
  std::size_t count = records.Count();
  // With 5 records the remainder runs from 0 to 7, so a bound can be slot 0 or up to two past the
  // last slot.
  std::size_t low = (pick & 0xffffu) % (count + 3);
  std::size_t high = (pick >> 16) % (count + 3);
  tolv::NameTable part = records;
  tolv::SortRange(part.slots(), low, high);
  // Other ranges must leave the table as it was. With 5 records, 0 to 3 sorts and includes slot 0,
  // while 4 to 2, 3 to 3 and 3 to 6 do nothing.
  bool sorts = high > low && high <= count;
  for (std::size_t slot = 0; slot <= count; ++slot) {
    bool inside = sorts && slot >= low && slot <= high;
    if (!inside) Require(part[slot] == records[slot], "slots outside the range untouched");
  }
  if (sorts) {
    std::vector<std::string> range(records.slots().begin() + static_cast<std::ptrdiff_t>(low),
                                   records.slots().begin() + static_cast<std::ptrdiff_t>(high) + 1);
    std::sort(range.begin(), range.end(), ByteOrder);
    Require(std::equal(range.begin(), range.end(),
                       part.slots().begin() + static_cast<std::ptrdiff_t>(low)),
            "range sorted into byte order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  tolv::fuzz::ByteReader input(data, size);
  std::string marker = MarkerOf(input);
  // Must follow MarkerOf, which takes one to five bytes off the front; what remains is the file.
  std::string_view contents = input.Rest();
  tolv::fuzz::ScratchFile file("FILES.BBS", contents);

  tolv::Area area;
  area.description = "Fuzz";
  area.path = tolv::fuzz::ScratchFolder::Path() + "/";
  std::optional<std::vector<std::string>> expected = ExpectedRecords(contents, marker);
  tolv::DescriptionTable table;
  {
    tolv::DirectoryCache directories;
    tolv::FileChannels files(directories);
    try {
      tolv::LoadDescriptionFile(files, area, marker, table);
      Require(expected.has_value(), "a FILES.BBS read that should have failed");
      Require(files.openCount() == 0, "FILES.BBS left open");
    } catch (const tolv::Failure& failure) {
      Require(!expected.has_value(), "a FILES.BBS read failed that should not");
      Require(failure.number() == tolv::FailureNumber::kIllegalFunctionCall,
              "an over-long line or record is Illegal function call");
      // The table of a failed load is not compared, and expected holds no value here, so the
      // checks below must not be reached.
      return 0;
    }
  }

  Require(table.unixText == tolv::fuzz::TextModel(contents).unixText(),
          "Unix text: an LF and no CR before the Ctrl-Z");
  // The counts are compared first because the loop uses the table's count to index expected.
  Require(table.records.Count() == expected->size(), "record count by the joining rule");
  for (std::size_t slot = 1; slot <= table.records.Count(); ++slot) {
    const std::string& record = table.records[slot];
    // Slots count from 1 and the vector from 0: slot 1 is compared with element 0.
    Require(record == (*expected)[slot - 1], "record by the joining rule");
    // Holds for every record because a line that starts with the marker is either joined to the
    // record before it or dropped.
    Require(marker.empty() || record.compare(0, marker.size(), marker) != 0,
            "a record starts with the continuation marker");
    CheckEntry(record);
  }
  CheckSort(table.records, contents);
  return 0;
}
