#include "run/configuration.h"

#include <utility>

#include "DOSKIT/dos_names.h"
#include "textio/field_input.h"

namespace tolv {
namespace {

void AddTemplateLine(FileChannel& file, TemplateBlock& block) {
  std::string color = MakeColorSequence(ReadField(file));
  std::string text = ReadField(file);
  block.lines.push_back(TemplateLine{std::move(color), std::move(text)});
}

// Reads the fields of one keyword into the settings. False for a word that is no
// keyword; its fields are then not read, so what follows it is read as keywords.
bool ReadKeyword(std::string_view keyword, FileChannel& file, Settings& settings) {
  if (keyword == "REM") {
    ReadLine(file);
  } else if (keyword == "AREA") {
    Area area;
    area.description = ReadField(file);
    area.path = ReadField(file);
    area.options = UpperCaseAscii(ReadField(file));
    settings.areas.push_back(std::move(area));
  } else if (keyword == "EXTDESC") {
    settings.extDescMarker = ReadField(file);
  } else if (keyword == "MISSING") {
    settings.missingText = ReadField(file);
  } else if (keyword == "UPDATE") {
    settings.updateText = ReadField(file);
  } else if (keyword == "NOFILE") {
    settings.noFilePatterns.push_back(ReadField(file));
  } else if (keyword == "NODATE") {
    settings.noDate = true;
  } else if (keyword == "NOSIZE") {
    settings.noSize = true;
  } else if (keyword == "COLOR") {
    ColorSet& colors = settings.colors;
    for (std::string* member : {&colors.name, &colors.size, &colors.date, &colors.description,
                                &colors.missing, &colors.text})
      *member = ReadField(file);
  } else if (keyword == "LISTAREAS") {
    settings.listAreas = true;
  } else if (keyword == "AVAIL") {
    settings.plainWanted = true;
    settings.plainName = ReadField(file);
  } else if (keyword == "AVAILANSI") {
    settings.ansiWanted = true;
    settings.ansiName = ReadField(file);
  } else if (keyword == "HEADER") {
    AddTemplateLine(file, settings.header);
  } else if (keyword == "FOOTER") {
    AddTemplateLine(file, settings.footer);
  } else if (keyword == "DIRHEADER") {
    AddTemplateLine(file, settings.dirHeader);
  } else if (keyword == "DIRFOOTER") {
    AddTemplateLine(file, settings.dirFooter);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string ConfigurationName(std::string_view commandTail) {
  std::size_t start = commandTail.find_first_not_of(' ');
  if (start == std::string_view::npos) return "TOLV.CFG";
  return UpperCaseAscii(commandTail.substr(start));
}

Settings ReadConfiguration(FileChannels& files, PrintChannel& console, std::string_view name) {
  Settings settings;
  int number = files.NextFreeFileNumber();
  files.OpenFile(name, number, OpenMode::kInput);
  FileChannel& file = files.Channel(number);
  while (!AtEndOfFile(file)) {
    std::string keyword = ReadField(file);
    if (keyword.empty()) continue;
    if (!ReadKeyword(UpperCaseAscii(keyword), file, settings)) {
      PrintText(console, "UNKNOWN COMMAND: ");
      PrintText(console, keyword, Ending::kEndLine);
      settings.unknownKeywordSeen = true;
    }
  }
  files.CloseFile(number);
  return settings;
}

std::string MakeColorSequence(std::string_view code) {
  std::string sequence = "\x1b[0;";
  sequence.append(code);
  sequence.push_back('m');
  return sequence;
}

}  // namespace tolv
