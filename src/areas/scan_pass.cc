#include "areas/scan_pass.h"

#include <cstdint>
#include <vector>

#include "areas/area_directory.h"
#include "areas/description_file.h"
#include "textio/print.h"

namespace tolv {
namespace {

// What a record of FILES.BBS comes to: text, an entry whose file was found, one whose
// missing file is listed, or nothing in the listings (hidden by NOFILE, or missing
// without "/M").
struct ScannedRecord {
  enum class Kind : std::uint8_t { kText, kHidden, kFound, kMissing };
  Kind kind = Kind::kText;
  std::size_t file = 0;  // kFound: its number among the files found
  NamedEntry entry;
};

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
  table.keep.assign(count + 1, true);
  {
    // Every entry's file is looked for first. Then, while the lines are written in
    // order, workers read the sizes and dates of the files found, ahead of the lines,
    // and the next area's directory. Nothing is written into a directory in the
    // meantime, so each file is as a lookup line by line would find it; a directory
    // that could not be read is told where that lookup would tell it.
    std::vector<ScannedRecord> scanned(count + 1);
    FoundFiles found;
    std::size_t unreadableAt = count + 1;
    int unreadable = 0;
    for (std::size_t slot = 1; slot <= count; ++slot) {
      ScannedRecord& record = scanned[slot];
      if (!IsEntryLine(table.records[slot])) continue;
      record.entry = ReadEntry(table.records[slot], settings.longNames);
      record.kind = ScannedRecord::Kind::kHidden;
      if (nofileMatches.Find(record.entry.name) != 0) {
        table.keep[slot] = false;
        continue;
      }
      int result = run.search.FindFirst(area.path, record.entry.name);
      if (int error = run.search.readError()) {
        unreadableAt = slot;
        unreadable = error;
        break;
      }
      if (result == kFound) {
        // Under LONGNAMES an entry names its file by the real name as often as by the
        // DOS name, and NOFILE hides the file whichever it uses.
        if (settings.longNames && nofileMatches.Find(run.search.EntryName()) != 0) {
          table.keep[slot] = false;
          continue;
        }
        record.kind = ScannedRecord::Kind::kFound;
        record.file = run.search.KeepFound(found);
      } else {
        if (dropMissing) table.keep[slot] = false;
        if (markMissing) record.kind = ScannedRecord::Kind::kMissing;
      }
    }
    ReadNextAreaAhead(run);
    run.search.ReadStatuses(found);

    // Only now: the area's DIRHEADER was written with the previous area's counts, and
    // its !H and !I show them.
    run.totals.areaFiles = 0;
    run.totals.areaBytes = 0;
    for (std::size_t slot = 1; slot <= count; ++slot) {
      if (slot == unreadableAt) FailUnreadableDirectory(unreadable);
      const ScannedRecord& record = scanned[slot];
      switch (record.kind) {
        case ScannedRecord::Kind::kText:
          listings.Text(table.records[slot]);
          break;
        case ScannedRecord::Kind::kHidden:
          break;
        case ScannedRecord::Kind::kFound: {
          ++run.totals.areaFiles;
          // NOSIZE hides the sizes, but the byte counts of the macros still add them.
          const FileStatus& status = found.Status(record.file);
          run.totals.areaBytes = AddBytes(run.totals.areaBytes, status.size);
          listings.Entry(record.entry.name, record.entry.description,
                         FoundFile{found.RealName(record.file), status});
          break;
        }
        case ScannedRecord::Kind::kMissing:
          listings.Missing(record.entry.name, record.entry.description);
          break;
      }
    }
  }

  if (area.HasOption("/W")) {
    ShowProgress(run, "Writing...     ");
    return RewriteDescriptionFile(run, area, table);
  }
  return true;
}

}  // namespace tolv
