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

/// A listing of the new files only (NEWFILES, NEWFILESANSI).
struct NewFilesListing {
  bool wanted = false;
  int days = 0;  // files dated within the last `days` days of the run's clock
  std::string name;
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

  // Beyond the origin: each asked for by a keyword of its own.
  bool backup = false;      // BACKUP: FILES.BAK keeps FILES.BBS as it was
  bool longNames = false;   // LONGNAMES: real names end to end
  bool sizeUnits = false;   // SIZEUNITS: K, M, G, T where a size does not fit
  std::string dateFormat;   // DATEFORMAT: a strftime format; empty for day-month-year
  int codePage = 437;       // CODEPAGE: of the board's text, for the outputs that convert
  bool utf8Wanted = false;  // AVAILUTF8
  std::string utf8Name;
  bool htmlWanted = false;  // AVAILHTML
  std::string htmlName;
  bool jsonWanted = false;  // AVAILJSON
  std::string jsonName;
  NewFilesListing newFiles;         // NEWFILES
  NewFilesListing newFilesAnsi;     // NEWFILESANSI
  bool invalidSettingSeen = false;  // a keyword had a value it cannot use

  int areaCount() const { return static_cast<int>(areas.size()); }
};

}  // namespace tolv
