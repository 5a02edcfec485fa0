/*
 * Reads the configuration file into Settings. ReadConfiguration opens the file and hands its
 * channel to a ConfigurationReader, whose loop takes one field as a keyword and lets ReadKeyword
 * consume the fields that belong to it. The file position is the shared state: a branch that reads
 * too few or too many fields makes the next value pass for a keyword. Unknown words and unusable
 * values are reported and flagged in the settings, and reading goes on, so one run shows all of
 * them.
 */
#include "run/configuration.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "DOSKIT/local_time.h"
#include "base/ascii.h"
#include "listing/code_pages.h"
#include "textio/field_input.h"

namespace tolv {
namespace {

// Used only to suggest a keyword for an unknown word; ReadKeyword's chain decides what is
// accepted, so a new keyword belongs in both. On equal distance the earlier one here is suggested.
constexpr std::array<std::string_view, 26> kKeywords = {
    "REM",       "AREA",      "EXTDESC",   "MISSING",   "UPDATE",      "NOFILE",    "NODATE",
    "NOSIZE",    "COLOR",     "LISTAREAS", "AVAIL",     "AVAILANSI",   "HEADER",    "FOOTER",
    "DIRHEADER", "DIRFOOTER", "BACKUP",    "LONGNAMES", "DATEFORMAT",  "SIZEUNITS", "CODEPAGE",
    "AVAILUTF8", "AVAILHTML", "AVAILJSON", "NEWFILES",  "NEWFILESANSI"};

// The longest date text a DATEFORMAT may give.
constexpr std::size_t kLongestDate = 64;
// The most days a new-files listing may look back: a century.
constexpr long kMostNewFileDays = 36500;

// Colour and text are read in separate statements because their order in the file matters, and the
// arguments of one function call have no fixed order of evaluation.
void AddTemplateLine(FileChannel& file, TemplateBlock& block) {
  std::string color = MakeColorSequence(ReadField(file));
  std::string text = ReadField(file);
  block.lines.push_back(TemplateLine{std::move(color), std::move(text)});
}

// The letters of two words that must change to make one the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the edit distance table is enough: after round i, row[j] is the distance from the
  // first i letters of a to the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's row[j - 1], which the loop has already overwritten by the time it
    // is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The keyword an unknown word was most likely meant to be, if one is close enough.
std::string_view NearestKeyword(std::string_view word) {
  std::string_view best;
  std::size_t bestDistance = 3;
  for (std::string_view keyword : kKeywords) {
    std::size_t distance = EditDistance(word, keyword);
    // At most 2 changes, and at most a third of the keyword's length: "HEDER" is 1 from HEADER and
    // is matched, while "ARAE" is 2 from AREA and 6 exceeds 4, so AREA is not offered.
    if (distance < bestDistance && distance * 3 <= keyword.size()) {
      best = keyword;
      bestDistance = distance;
    }
  }
  return best;
}

std::string KnownCodePageList() {
  std::string list;
  for (int number : KnownCodePages()) list += (list.empty() ? "" : ", ") + std::to_string(number);
  return list;
}

// A positive whole number of at most `most`, or nothing.
std::optional<long> PositiveNumber(std::string_view text, long most) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be the end of the text, so "7x" is refused; an empty text or a number too large
  // for long comes back as an error.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > most)
    return std::nullopt;
  return value;
}

// Serves for a single Read, which moves the settings out at its end. The channels and diagnostics
// are held by reference and must outlive it.
class ConfigurationReader {
 public:
  ConfigurationReader(FileChannel& file, PrintChannel& console, Diagnostics& diagnostics,
                      std::string_view name)
      : file_(file), console_(console), diagnostics_(diagnostics), name_(name) {}

  Settings Read() {
    while (!AtEndOfFile(file_)) {
      // Noted before the keyword is read, so that messages name the keyword's line even after its
      // values have been taken from later in the file.
      keywordOffset_ = file_.Offset();
      std::string keyword = ReadField(file_);
      // An empty field is passed over silently and not reported as unknown.
      if (keyword.empty()) continue;
      // Matching ignores case, while the messages show the word as it was typed.
      const std::string word = UpperCaseAscii(keyword);
      if (!ReadKeyword(word)) {
        PrintText(console_, "UNKNOWN COMMAND: ");
        PrintText(console_, keyword, Ending::kEndLine);
        std::string told = Where() + "unknown keyword " + Quoted(keyword);
        // A remark without its comma is one field, the commonest slip of all.
        if (word.starts_with("REM ") || word.starts_with("REM\t"))
          told += " (a remark is REM, a comma, then the text)";
        else if (std::string_view nearest = NearestKeyword(word); !nearest.empty())
          told += " (did you mean " + std::string(nearest) + "?)";
        diagnostics_.Tell(told);
        settings_.unknownKeywordSeen = true;
      }
    }
    // The move is spelled out because a returned member would otherwise be copied.
    return std::move(settings_);
  }

 private:
  std::string Where() { return name_ + ":" + std::to_string(file_.LineAt(keywordOffset_)) + ": "; }

  // A keyword with a value it cannot use: told like an unknown keyword, and the run
  // stops after reading as it does for one.
  void Invalid(std::string_view keyword, std::string_view value, std::string_view why) {
    PrintText(console_, "INVALID ");
    PrintText(console_, keyword);
    PrintText(console_, ": ");
    PrintText(console_, value, Ending::kEndLine);
    diagnostics_.Tell(Where() + std::string(keyword) + " " + Quoted(value) + ": " +
                      std::string(why));
    settings_.invalidSettingSeen = true;
  }

  void ReadListingName(bool& wanted, std::string& name) {
    // Set whatever the name turns out to be, so an empty name still counts as a listing asked for.
    wanted = true;
    name = ReadField(file_);
  }

  void ReadNewFiles(std::string_view keyword, NewFilesListing& listing) {
    // Both fields are read before the days are checked. If a bad number ended the reading here,
    // the listing's name would be taken for the next keyword.
    std::string days = ReadField(file_);
    ReadListingName(listing.wanted, listing.name);
    if (auto value = PositiveNumber(days, kMostNewFileDays))
      listing.days = static_cast<int>(*value);
    else
      Invalid(keyword, days, "the days are a whole number from 1 to 36500");
  }

  // Reads the fields of one keyword into the settings. False for a word that is no
  // keyword; its fields are then not read, so what follows it is read as keywords.
  bool ReadKeyword(std::string_view keyword) {
    Settings& settings = settings_;
    if (keyword == "REM") {
      // Read as a line and not as a field, so that commas in the remark do not turn its parts into
      // keywords.
      ReadLine(file_);
    } else if (keyword == "AREA") {
      Area area;
      area.description = ReadField(file_);
      area.path = ReadField(file_);
      area.options = UpperCaseAscii(ReadField(file_));
      // The order in the file gives the areas their numbers: the first one added is area 1 to the
      // template macros.
      settings.areas.push_back(std::move(area));
    } else if (keyword == "EXTDESC") {
      settings.extDescMarker = ReadField(file_);
    } else if (keyword == "MISSING") {
      settings.missingText = ReadField(file_);
    } else if (keyword == "UPDATE") {
      settings.updateText = ReadField(file_);
    } else if (keyword == "NOFILE") {
      // Repeated NOFILE lines add up, whereas a repeated EXTDESC, MISSING or UPDATE replaces the
      // value before it.
      settings.noFilePatterns.push_back(ReadField(file_));
    } else if (keyword == "NODATE") {
      settings.noDate = true;
    } else if (keyword == "NOSIZE") {
      settings.noSize = true;
    } else if (keyword == "COLOR") {
      ColorSet& colors = settings.colors;
      // The order of this list is the order of the six fields after COLOR; rearranging it would
      // give the colours to the wrong parts.
      for (std::string* member : {&colors.name, &colors.size, &colors.date, &colors.description,
                                  &colors.missing, &colors.text})
        *member = ReadField(file_);
    } else if (keyword == "LISTAREAS") {
      settings.listAreas = true;
    } else if (keyword == "AVAIL") {
      ReadListingName(settings.plainWanted, settings.plainName);
    } else if (keyword == "AVAILANSI") {
      ReadListingName(settings.ansiWanted, settings.ansiName);
    } else if (keyword == "HEADER") {
      // Each HEADER line adds one line to the block, in file order; the three other block keywords
      // work alike.
      AddTemplateLine(file_, settings.header);
    } else if (keyword == "FOOTER") {
      AddTemplateLine(file_, settings.footer);
    } else if (keyword == "DIRHEADER") {
      AddTemplateLine(file_, settings.dirHeader);
    } else if (keyword == "DIRFOOTER") {
      AddTemplateLine(file_, settings.dirFooter);
    } else if (keyword == "BACKUP") {
      settings.backup = true;
    } else if (keyword == "LONGNAMES") {
      settings.longNames = true;
    } else if (keyword == "SIZEUNITS") {
      settings.sizeUnits = true;
    } else if (keyword == "DATEFORMAT") {
      std::string format = ReadField(file_);
      // A refused format leaves the earlier setting as it was. The widest date the format can give
      // is measured, not today's, so the limit holds on other days too; exactly 64 bytes pass.
      if (format.empty())
        Invalid(keyword, format, "an empty format gives no date");
      else if (WidestLocalTime(format) > kLongestDate)
        Invalid(keyword, format, "its dates are longer than 64 bytes");
      else
        settings.dateFormat = std::move(format);
    } else if (keyword == "CODEPAGE") {
      std::string number = ReadField(file_);
      // The upper bound keeps the value within int for the casts below; whether the page is
      // supported is asked separately.
      auto value = PositiveNumber(number, 65535);
      if (value && IsKnownCodePage(static_cast<int>(*value)))
        settings.codePage = static_cast<int>(*value);
      else
        Invalid(keyword, number, "not a code page TOLV knows (" + KnownCodePageList() + ")");
    } else if (keyword == "AVAILUTF8") {
      ReadListingName(settings.utf8Wanted, settings.utf8Name);
    } else if (keyword == "AVAILHTML") {
      ReadListingName(settings.htmlWanted, settings.htmlName);
    } else if (keyword == "AVAILJSON") {
      ReadListingName(settings.jsonWanted, settings.jsonName);
    } else if (keyword == "NEWFILES") {
      ReadNewFiles(keyword, settings.newFiles);
    } else if (keyword == "NEWFILESANSI") {
      ReadNewFiles(keyword, settings.newFilesAnsi);
    } else {
      return false;
    }
    return true;
  }

  FileChannel& file_;
  PrintChannel& console_;
  Diagnostics& diagnostics_;
  std::string name_;
  std::int64_t keywordOffset_ = 0;
  Settings settings_;
};

}  // namespace

// Leading blanks are dropped and the rest is put in upper case, inner and trailing blanks
// included: "  my.cfg" gives "MY.CFG". A tail of blanks alone counts as no name.
std::string ConfigurationName(std::string_view commandTail) {
  std::size_t start = commandTail.find_first_not_of(' ');
  if (start == std::string_view::npos) return "TOLV.CFG";
  return UpperCaseAscii(commandTail.substr(start));
}

Settings ReadConfiguration(FileChannels& files, PrintChannel& console, Diagnostics& diagnostics,
                           std::string_view name) {
  int number = files.NextFreeFileNumber();
  files.OpenFile(name, number, OpenMode::kInput);
  // The reader lasts only for this statement, so nothing uses the channel any more when its number
  // is closed.
  Settings settings = ConfigurationReader(files.Channel(number), console, diagnostics, name).Read();
  files.CloseFile(number);
  return settings;
}

std::string MakeColorSequence(std::string_view code) {
  // The leading 0 clears earlier attributes before the code applies: "1;33" gives ESC "[0;1;33m".
  // An empty code gives ESC "[0;m", a plain reset.
  std::string sequence = "\x1b[0;";
  sequence.append(code);
  sequence.push_back('m');
  return sequence;
}

}  // namespace tolv
