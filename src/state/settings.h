// Everything the configuration file sets: one record for the run, never written back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolv {

/// One configured file area.
struct Area {
  std::string description;  // as read
  std::string path;         // a directory prefix with its own trailing "\"
  std::string options;      // upper-cased option letters such as "/U/S/W"

  /// True when the options hold the letter with its slash ("/U"), anywhere.
  bool HasOption(std::string_view option) const {
    return options.find(option) != std::string::npos;
  }
};

/// The six colour sequences of the ANSI listing; as read, the COLOR codes.
struct ColorSet {
  std::string name;
  std::string size;
  std::string date;
  std::string description;
  std::string missing;
  std::string text;
};

struct TemplateLine {
  std::string color;  // the complete escape sequence
  std::string text;   // with its "!" macros
};

/// The lines of HEADER, FOOTER, DIRHEADER or DIRFOOTER, in configuration order.
struct TemplateBlock {
  std::vector<TemplateLine> lines;
};

struct Settings {
  std::vector<Area> areas;  // area n is areas[n - 1]
  std::string extDescMarker;
  std::string missingText;
  std::string updateText;
  std::vector<std::string> noFilePatterns;
  bool noDate = false;
  bool noSize = false;
  bool listAreas = false;
  ColorSet colors;
  bool plainWanted = false;
  std::string plainName;
  bool ansiWanted = false;
  std::string ansiName;
  TemplateBlock header;
  TemplateBlock footer;
  TemplateBlock dirHeader;
  TemplateBlock dirFooter;
  bool unknownKeywordSeen = false;

  int areaCount() const { return static_cast<int>(areas.size()); }
};

}  // namespace tolv
