#include "areas/update_pass.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "areas/description_file.h"
#include "textio/field_input.h"
#include "textio/print.h"

namespace tolv {

void UpdateArea(RunState& run, const Area& area, const NameTable& nofileMatches) {
  NameTable names;
  // A file whose real name is not its DOS name (a long or lower-case name) counts as
  // listed by an entry of its real name, byte for byte, as the scan finds it by it.
  std::unordered_map<std::string, std::string> dosNameOf;
  for (int found = run.search.FindFirst(area.path, "*.*"); found == kFound;
       found = run.search.FindNext()) {
    names.Add(run.search.EntryName());
    if (const std::string& real = run.search.EntryRealName(); real != names[names.Count()])
      dosNameOf.emplace(real, names[names.Count()]);
  }
  const std::size_t count = names.Count();
  names.Sort();
  std::vector<bool> listed(count + 1, false);

  const std::string descriptionFile = DescriptionFileName(area);
  int number = run.files.NextFreeFileNumber();
  run.files.OpenFile(descriptionFile, number, OpenMode::kInput);
  FileChannel& input = run.files.Channel(number);
  // Line by line, with no joining: a continuation line can name a file too.
  while (!AtEndOfFile(input)) {
    std::string line = ReadLine(input);
    if (!IsEntryLine(line)) continue;
    std::string_view name = SplitEntry(line).name;
    std::size_t slot = names.Find(name);
    if (slot == 0) {
      if (auto real = dosNameOf.find(std::string(name)); real != dosNameOf.end())
        slot = names.Find(real->second);
    }
    if (slot != 0) listed[slot] = true;
  }
  run.files.CloseFile(number);

  for (std::size_t match = 1; match <= nofileMatches.Count(); ++match)
    if (std::size_t slot = names.Find(nofileMatches[match])) listed[slot] = true;

  number = run.files.NextFreeFileNumber();
  run.files.OpenFile(descriptionFile, number, OpenMode::kAppend);
  FileChannel& output = run.files.Channel(number);
  if (output.unixLineEnds()) output.UseLineFeedLineEnds();
  bool first = true;
  for (std::size_t slot = 1; slot <= count; ++slot) {
    if (listed[slot]) continue;
    if (first) {
      // The new entry must not join a last line that has no line end.
      auto before = output.byteBeforeWriteStart();
      if (before && *before != '\r' && *before != '\n') output.EndLine();
      first = false;
    }
    PrintText(output, names[slot]);
    PrintText(output, " ");
    PrintText(output, run.settings.updateText, Ending::kEndLine);
  }
  run.files.CloseFile(number);
}

}  // namespace tolv
