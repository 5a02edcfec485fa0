// The configuration reader on any bytes, against the field, line and keyword rules
// written out in a model: the same settings and console lines, or the same failure
// (a file that ends inside a keyword's fields, a field over the string limit). The
// same bytes are then read by fields, by lines and by both mixed, read by read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "DOSKIT/directory_cache.h"
#include "base/failure.h"
#include "fuzz_support.h"
#include "run/configuration.h"
#include "text_model.h"
#include "textio/field_input.h"
#include "textio/file_channel.h"

namespace {

using tolv::fuzz::Require;
using tolv::fuzz::TextModel;
using Outcome = TextModel::Result::Outcome;

// The largest input worth the time: a little more than one string of the limit.
constexpr std::size_t kLargestInput = 40000;

// What reading the configuration gives by the rules: the settings and the console
// text, or the failure that ends the run.
struct ModelRun {
  tolv::Settings settings;
  std::string console;
  std::optional<tolv::FailureNumber> failure;
};

std::string UpperCased(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Throws the outcome of a read that does not give a value.
struct ModelFailure {
  tolv::FailureNumber number;
};

std::string Take(TextModel::Result result) {
  if (result.outcome == Outcome::kPastEnd)
    throw ModelFailure{tolv::FailureNumber::kInputPastEndOfFile};
  if (result.outcome == Outcome::kTooLong)
    throw ModelFailure{tolv::FailureNumber::kIllegalFunctionCall};
  return std::move(result.value);
}

void ModelKeywords(TextModel& file, ModelRun& run) {
  tolv::Settings& settings = run.settings;
  auto field = [&] { return Take(file.Field()); };
  auto templateLine = [&](tolv::TemplateBlock& block) {
    std::string color = "\x1b[0;" + field() + "m";
    std::string text = field();
    block.lines.push_back(tolv::TemplateLine{color, text});
  };
  while (!file.AtEnd()) {
    std::string keyword = field();
    if (keyword.empty()) continue;
    std::string word = UpperCased(keyword);
    if (word == "REM") {
      Take(file.Line());
    } else if (word == "AREA") {
      tolv::Area area;
      area.description = field();
      area.path = field();
      area.options = UpperCased(field());
      settings.areas.push_back(area);
    } else if (word == "EXTDESC") {
      settings.extDescMarker = field();
    } else if (word == "MISSING") {
      settings.missingText = field();
    } else if (word == "UPDATE") {
      settings.updateText = field();
    } else if (word == "NOFILE") {
      settings.noFilePatterns.push_back(field());
    } else if (word == "NODATE") {
      settings.noDate = true;
    } else if (word == "NOSIZE") {
      settings.noSize = true;
    } else if (word == "LISTAREAS") {
      settings.listAreas = true;
    } else if (word == "COLOR") {
      tolv::ColorSet& colors = settings.colors;
      colors.name = field();
      colors.size = field();
      colors.date = field();
      colors.description = field();
      colors.missing = field();
      colors.text = field();
    } else if (word == "AVAIL") {
      settings.plainWanted = true;
      settings.plainName = field();
    } else if (word == "AVAILANSI") {
      settings.ansiWanted = true;
      settings.ansiName = field();
    } else if (word == "HEADER") {
      templateLine(settings.header);
    } else if (word == "FOOTER") {
      templateLine(settings.footer);
    } else if (word == "DIRHEADER") {
      templateLine(settings.dirHeader);
    } else if (word == "DIRFOOTER") {
      templateLine(settings.dirFooter);
    } else if (word == "BACKUP" || word == "LONGNAMES" || word == "SIZEUNITS") {
      // Switches: no fields.
    } else if (word == "DATEFORMAT" || word == "CODEPAGE" || word == "AVAILUTF8" ||
               word == "AVAILHTML" || word == "AVAILJSON") {
      field();
    } else if (word == "NEWFILES" || word == "NEWFILESANSI") {
      field();
      field();
    } else {
      run.console += "UNKNOWN COMMAND: " + keyword + "\n";
      settings.unknownKeywordSeen = true;
    }
  }
}

ModelRun ModelConfiguration(std::string_view bytes) {
  TextModel file(bytes);
  ModelRun run;
  try {
    ModelKeywords(file, run);
  } catch (const ModelFailure& failure) {
    run.failure = failure.number;
  }
  return run;
}

bool SameBlock(const tolv::TemplateBlock& a, const tolv::TemplateBlock& b) {
  if (a.lines.size() != b.lines.size()) return false;
  for (std::size_t i = 0; i < a.lines.size(); ++i)
    if (a.lines[i].color != b.lines[i].color || a.lines[i].text != b.lines[i].text) return false;
  return true;
}

bool SameSettings(const tolv::Settings& a, const tolv::Settings& b) {
  if (a.areas.size() != b.areas.size()) return false;
  for (std::size_t i = 0; i < a.areas.size(); ++i)
    if (a.areas[i].description != b.areas[i].description || a.areas[i].path != b.areas[i].path ||
        a.areas[i].options != b.areas[i].options)
      return false;
  const tolv::ColorSet& x = a.colors;
  const tolv::ColorSet& y = b.colors;
  return a.extDescMarker == b.extDescMarker && a.missingText == b.missingText &&
         a.updateText == b.updateText && a.noFilePatterns == b.noFilePatterns &&
         a.noDate == b.noDate && a.noSize == b.noSize && a.listAreas == b.listAreas &&
         x.name == y.name && x.size == y.size && x.date == y.date &&
         x.description == y.description && x.missing == y.missing && x.text == y.text &&
         a.plainWanted == b.plainWanted && a.plainName == b.plainName &&
         a.ansiWanted == b.ansiWanted && a.ansiName == b.ansiName &&
         SameBlock(a.header, b.header) && SameBlock(a.footer, b.footer) &&
         SameBlock(a.dirHeader, b.dirHeader) && SameBlock(a.dirFooter, b.dirFooter) &&
         a.unknownKeywordSeen == b.unknownKeywordSeen;
}

void CheckColors(const tolv::Settings& settings) {
  const tolv::ColorSet& colors = settings.colors;
  for (const std::string* code : {&colors.name, &colors.size, &colors.date, &colors.description,
                                  &colors.missing, &colors.text})
    Require(tolv::MakeColorSequence(*code) == "\x1b[0;" + *code + "m",
            "colour sequence is ESC [0; code m");
}

void CheckConfiguration(const std::string& path, std::string_view bytes) {
  ModelRun model = ModelConfiguration(bytes);
  tolv::DirectoryCache directories;
  tolv::FileChannels files(directories);
  tolv::fuzz::MemoryChannel console(80, "\n");
  std::FILE* errors = std::fopen("/dev/null", "w");
  tolv::Diagnostics diagnostics(errors);
  try {
    tolv::Settings settings = tolv::ReadConfiguration(files, console, diagnostics, path);
    Require(!model.failure, "a configuration read that should have failed");
    Require(files.openCount() == 0, "configuration file left open");
    Require(SameSettings(settings, model.settings), "settings by the keyword rules");
    CheckColors(settings);
  } catch (const tolv::Failure& failure) {
    Require(model.failure.has_value(), "a configuration read failed that should not");
    Require(failure.number() == *model.failure, "the failure of a configuration read");
  }
  std::fclose(errors);
  // The values of the keywords beyond the origin's are checked by the unit tests; here
  // only what they read is modelled, so their INVALID lines are left out.
  std::string told;
  for (std::size_t start = 0; start < console.bytes().size();) {
    std::size_t end = console.bytes().find('\n', start);
    end = end == std::string::npos ? console.bytes().size() : end + 1;
    std::string_view line = std::string_view(console.bytes()).substr(start, end - start);
    if (!line.starts_with("INVALID ")) told += line;
    start = end;
  }
  Require(told == model.console, "console lines for the unknown keywords");
}

// Reads the file to its end, each read a field or a line as `lineRead` picks, with the
// model beside it: every value, the end test and the failure at the end must agree.
template <typename Pick>
void CheckReads(const std::string& path, std::string_view bytes, Pick lineRead) {
  TextModel model(bytes);
  tolv::DirectoryCache directories;
  tolv::FileChannels files(directories);
  int number = files.NextFreeFileNumber();
  files.OpenFile(path, number, tolv::OpenMode::kInput);
  tolv::FileChannel& file = files.Channel(number);
  Require(file.unixText() == model.unixText(), "Unix text: an LF and no CR before the Ctrl-Z");
  for (int read = 0;; ++read) {
    bool atEnd = model.AtEnd();
    Require(tolv::AtEndOfFile(file) == atEnd, "end of file");
    bool line = lineRead(read);
    TextModel::Result expected = line ? model.Line() : model.Field();
    try {
      std::string value = line ? tolv::ReadLine(file) : tolv::ReadField(file);
      Require(expected.outcome == Outcome::kValue, "a read that should have failed");
      Require(value == expected.value, line ? "line by the rules" : "field by the rules");
    } catch (const tolv::Failure& failure) {
      Require(expected.outcome != Outcome::kValue, "a read failed that should not");
      Require(failure.number() == (expected.outcome == Outcome::kPastEnd
                                       ? tolv::FailureNumber::kInputPastEndOfFile
                                       : tolv::FailureNumber::kIllegalFunctionCall),
              "the failure of a read");
      return;  // the run ends here
    }
    if (atEnd) Require(false, "a read at the end gave a value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  tolv::fuzz::ScratchFile file("TOLV.CFG", tolv::fuzz::AsText(data, size));
  std::string_view bytes = tolv::fuzz::AsText(data, size);
  CheckConfiguration(file.path(), bytes);
  CheckReads(file.path(), bytes, [](int) { return false; });
  CheckReads(file.path(), bytes, [](int) { return true; });
  // Fields and lines mixed, as REM mixes them, in an order the bytes pick.
  std::uint32_t pick = 2166136261u;
  for (unsigned char byte : bytes) pick = (pick ^ byte) * 16777619u;
  CheckReads(file.path(), bytes, [pick](int read) { return ((pick >> (read % 32)) & 1) != 0; });
  return 0;
}
