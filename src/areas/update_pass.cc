#include "areas/update_pass.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "DOSKIT/dos_names.h"
#include "areas/area_directory.h"
#include "areas/description_file.h"
#include "areas/long_names.h"
#include "textio/field_input.h"
#include "textio/print.h"

namespace tolv {

namespace {

// The names of the new entry lines: the DOS names of the files not listed, in byte
// order; under LONGNAMES their real names as an entry writes them, in byte order of
// what is written, and no line for a file whose name no entry can hold.
std::vector<std::string> NewEntryNames(
    RunState& run, const Area& area, const NameTable& names, const std::vector<bool>& listed,
    const std::unordered_map<std::string, std::string>& realNameOf) {
  std::vector<std::string> written;
  for (std::size_t slot = 1; slot <= names.Count(); ++slot) {
    if (listed[slot]) continue;
    if (!run.settings.longNames) {
      written.push_back(names[slot]);
      continue;
    }
    const std::string& real = realNameOf.at(names[slot]);
    if (auto name = EntryNameFor(real, run.settings.extDescMarker))
      written.push_back(std::move(*name));
    else
      run.diagnostics.Tell(DescriptionFileName(area) + ": " + Quoted(real) +
                           " not added: its name holds a control byte, \"*\", \"?\", \"\\\" "
                           "or \":\" (rename the file)");
  }
  if (run.settings.longNames) std::sort(written.begin(), written.end());
  return written;
}

}  // namespace

void UpdateArea(RunState& run, const Area& area, const NameTable& nofileMatches) {
  const bool longNames = run.settings.longNames;
  NameTable names;
  // A file whose real name is not its DOS name (a long or lower-case name) counts as
  // listed by an entry of its real name, byte for byte, as the scan finds it by it.
  std::unordered_map<std::string, std::string> dosNameOf;
  std::unordered_map<std::string, std::string> realNameOf;  // under LONGNAMES
  for (int found = FindFirstInArea(run, area, "*.*"); found == kFound;
       found = run.search.FindNext()) {
    names.Add(run.search.EntryName());
    const std::string& real = run.search.EntryRealName();
    if (real != names[names.Count()]) dosNameOf.emplace(real, names[names.Count()]);
    if (longNames) realNameOf.emplace(names[names.Count()], real);
  }
  const std::size_t count = names.Count();
  names.Sort();
  std::vector<bool> listed(count + 1, false);

  const std::string descriptionFile = DescriptionFileName(area);
  int number = run.files.NextFreeFileNumber();
  run.files.OpenFile(descriptionFile, number, OpenMode::kInput);
  FileChannel& input = run.files.Channel(number);
  // Line by line, with no joining: a continuation line can name a file too.
  std::vector<std::string> entryNames;
  while (!AtEndOfFile(input)) {
    std::string line = ReadLine(input);
    if (!IsEntryLine(line)) continue;
    std::string name = ReadEntry(line, longNames).name;
    std::size_t slot = names.Find(name);
    if (slot == 0) {
      if (auto real = dosNameOf.find(name); real != dosNameOf.end())
        slot = names.Find(real->second);
    }
    if (slot != 0)
      listed[slot] = true;
    else if (longNames)
      entryNames.push_back(std::move(name));
  }
  run.files.CloseFile(number);
  // Under LONGNAMES an entry also lists the file the scan finds by it: "ReadMe.txt" or
  // "README.TXT" lists readme.txt, so it is not added a second time. A pattern lists
  // nothing, as before.
  for (const std::string& name : entryNames)
    if (!ParseDosPattern(name).hasWildcards && FindFirstInArea(run, area, name) == kFound)
      if (std::size_t slot = names.Find(run.search.EntryName())) listed[slot] = true;

  for (std::size_t match = 1; match <= nofileMatches.Count(); ++match)
    if (std::size_t slot = names.Find(nofileMatches[match])) listed[slot] = true;

  number = run.files.NextFreeFileNumber();
  run.files.OpenFile(descriptionFile, number, OpenMode::kAppend);
  FileChannel& output = run.files.Channel(number);
  if (output.unixLineEnds()) output.UseLineFeedLineEnds();
  bool first = true;
  for (const std::string& name : NewEntryNames(run, area, names, listed, realNameOf)) {
    if (first) {
      // The new entry must not join a last line that has no line end.
      output.EndLastLineFirst();
      first = false;
    }
    PrintText(output, name);
    PrintText(output, " ");
    PrintText(output, run.settings.updateText, Ending::kEndLine);
  }
  run.files.CloseFile(number);
}

}  // namespace tolv
