#include "run/program_run.h"

#include <new>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/directory_search.h"
#include "areas/scan_pass.h"
#include "areas/update_pass.h"
#include "listing/listing_lines.h"
#include "listing/template_blocks.h"
#include "run/banner.h"
#include "run/configuration.h"
#include "textio/failure_report.h"
#include "textio/file_channel.h"

namespace tolv {
namespace {

void MakeColorSequences(ColorSet& colors) {
  for (std::string* member : {&colors.name, &colors.size, &colors.date, &colors.description,
                              &colors.missing, &colors.text})
    *member = MakeColorSequence(*member);
}

FileChannel* OpenListing(RunState& run, const std::string& name, std::string_view kind) {
  PrintText(run.console, "Writing ");
  PrintText(run.console, name);
  PrintText(run.console, kind, Ending::kEndLine);
  int number = run.files.NextFreeFileNumber();
  run.files.OpenFile(name, number, OpenMode::kOutput);
  return &run.files.Channel(number);
}

int Run(RunState& run, std::string_view commandTail, float startTime) {
  Console& console = run.console;
  console.ClearScreen();
  PrintText(console, kBannerLine, Ending::kEndLine);
  PrintText(console, "", Ending::kEndLine);

  std::string configName = ConfigurationName(commandTail);
  PrintText(console, "Reading ");
  PrintText(console, configName, Ending::kEndLine);
  run.settings = ReadConfiguration(run.files, console, configName);
  Settings& settings = run.settings;
  if (settings.unknownKeywordSeen) {
    console.Bell();
    return kExitUnknownKeywords;
  }
  MakeColorSequences(settings.colors);
  PrintText(console, "", Ending::kEndLine);

  if (!settings.plainWanted && !settings.ansiWanted)
    PrintText(console, "NO OUTPUT DEFINED!  USE AVAIL OR AVAILANSI!", Ending::kEndLine);
  if (settings.plainWanted) {
    run.listings.plain = OpenListing(run, settings.plainName, " in ASCII");
    WriteListingOpening(*run.listings.plain, false, settings.colors);
  }
  if (settings.ansiWanted) {
    run.listings.ansi = OpenListing(run, settings.ansiName, " in ANSI");
    WriteListingOpening(*run.listings.ansi, true, settings.colors);
  }

  WriteBlock(run, settings.header);
  if (settings.listAreas) WriteAreaIndex(run.listings, settings);

  const int areaCount = settings.areaCount();
  for (run.currentArea = 1; run.currentArea <= areaCount; ++run.currentArea)
    ProcessArea(run, run.currentArea);

  WriteBlock(run, settings.footer);
  WriteColorReset(run.listings);
  for (FileChannel** listing : {&run.listings.plain, &run.listings.ansi}) {
    if (*listing == nullptr) continue;
    int number = (*listing)->number();
    *listing = nullptr;
    run.files.CloseFile(number);
  }

  console.EndLine();
  console.EndLine();
  static const FormatTemplate kElapsed("Elapsed time: ###.# sec");
  UseTemplate(console, kElapsed);
  PrintSingle(console, SecondsSinceMidnight(ReadClock()) - startTime, Ending::kEndLine);
  return kExitNormal;
}

}  // namespace

void ProcessArea(RunState& run, int areaNumber) {
  const Area& area = run.settings.areas[static_cast<std::size_t>(areaNumber - 1)];
  Console& console = run.console;
  console.EndLine();
  PrintText(console, area.description);
  PrintText(console, "... ");
  EndPrint(console);
  run.progressColumn = console.column() + 1;

  NameTable nofileMatches = BuildNofileMatches(run, area);
  WriteBlock(run, run.settings.dirHeader);
  if (area.HasOption("/U")) {
    ShowProgress(run, "Adding...     ");
    UpdateArea(run, area, nofileMatches);
  }
  ScanArea(run, area, nofileMatches);
  WriteBlock(run, run.settings.dirFooter);
  ShowProgress(run, std::string(20, ' '));

  run.totals.runFiles += run.totals.areaFiles;
  run.totals.runBytes += run.totals.areaBytes;
}

int RunProgram(std::string_view commandTail, Console& console, bool interactive) {
  const float startTime = SecondsSinceMidnight(ReadClock());
  DirectoryCache directories;
  FileChannels files(directories);
  DirectorySearch search(directories);
  RunState run(console, files, search);
  int status = kExitFailure;
  try {
    try {
      status = Run(run, commandTail, startTime);
    } catch (const std::bad_alloc&) {
      Fail(FailureNumber::kOutOfStringSpace);
    }
  } catch (const Failure& failure) {
    ReportFailure(failure, console, files, interactive);
    status = kExitFailure;
  }
  files.AbandonAll();
  console.Flush();
  return status;
}

}  // namespace tolv
