#include "areas/scan_pass.h"

#include "areas/area_directory.h"
#include "areas/description_file.h"
#include "textio/print.h"

namespace tolv {
namespace {

// False when another program changed FILES.BBS since it was read.
bool RewriteDescriptionFile(RunState& run, const Area& area, const DescriptionTable& table) {
  int number = run.files.NextFreeFileNumber();
  run.files.OpenFile(DescriptionFileName(area), number, OpenMode::kReplace);
  FileChannel& file = run.files.Channel(number);
  file.ReplaceOnlyIfStill(table.version);
  if (run.settings.backup) run.files.KeepBackup(number, BackupFileName(area));
  // A Unix text file stays one, the joints of continuation lines included.
  if (table.unixText) file.UseLineFeedLineEnds();
  std::string unixRecord;
  for (std::size_t slot = 1; slot <= table.records.Count(); ++slot) {
    if (!table.keep[slot]) continue;
    const std::string& record = table.records[slot];
    if (!table.unixText || record.find('\r') == std::string::npos) {
      PrintText(file, record, Ending::kEndLine);
      continue;
    }
    unixRecord.clear();
    for (char c : record)
      if (c != '\r') unixRecord.push_back(c);
    PrintText(file, unixRecord, Ending::kEndLine);
  }
  return run.files.CloseFile(number);
}

}  // namespace

NameTable BuildNofileMatches(RunState& run, const Area& area) {
  NameTable matches;
  for (const std::string& pattern : run.settings.noFilePatterns)
    for (int found = FindFirstInArea(run, area, pattern); found == kFound;
         found = run.search.FindNext())
      matches.Add(run.search.EntryName());
  matches.Sort();
  return matches;
}

bool ScanArea(RunState& run, Listings& listings, const Area& area, const NameTable& nofileMatches) {
  const Settings& settings = run.settings;
  ShowProgress(run, "Reading...     ");
  DescriptionTable table;
  LoadDescriptionFile(run.files, area, settings.extDescMarker, table);
  const std::size_t count = table.records.Count();

  if (area.HasOption("/S")) {
    ShowProgress(run, "Sorting...     ");
    table.records.Sort();
  }

  ShowProgress(run, "Scanning...     ");
  const bool dropMissing = area.HasOption("/K");
  const bool markMissing = area.HasOption("/M");
  // Only now: the area's DIRHEADER was written with the previous area's counts, and
  // its !H and !I show them.
  run.totals.areaFiles = 0;
  run.totals.areaBytes = 0;
  table.keep.assign(count + 1, true);
  for (std::size_t slot = 1; slot <= count; ++slot) {
    const std::string& record = table.records[slot];
    if (!IsEntryLine(record)) {
      listings.Text(record);
      continue;
    }
    NamedEntry entry = ReadEntry(record, settings.longNames);
    if (nofileMatches.Find(entry.name) != 0) {
      table.keep[slot] = false;
      continue;
    }
    if (FindFirstInArea(run, area, entry.name) == kFound) {
      // Under LONGNAMES an entry names its file by the real name as often as by the
      // DOS name, and NOFILE hides the file whichever it uses.
      if (settings.longNames && nofileMatches.Find(run.search.EntryName()) != 0) {
        table.keep[slot] = false;
        continue;
      }
      ++run.totals.areaFiles;
      // NOSIZE hides the sizes, but the byte counts of the macros still add them.
      const FileStatus& status = run.search.EntryStatus();
      run.totals.areaBytes = AddBytes(run.totals.areaBytes, status.size);
      std::string realName = run.search.EntryRealName();
      listings.Entry(entry.name, entry.description, FoundFile{realName, status});
    } else {
      if (dropMissing) table.keep[slot] = false;
      if (markMissing) listings.Missing(entry.name, entry.description);
    }
  }

  if (area.HasOption("/W")) {
    ShowProgress(run, "Writing...     ");
    return RewriteDescriptionFile(run, area, table);
  }
  return true;
}

}  // namespace tolv
