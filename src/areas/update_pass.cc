#include "areas/update_pass.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "DOSKIT/dos_names.h"
#include "DOSKIT/host_paths.h"
#include "areas/area_directory.h"
#include "areas/description_file.h"
#include "areas/long_names.h"
#include "areas/upload_description.h"
#include "textio/archive_member.h"
#include "textio/field_input.h"
#include "textio/print.h"

namespace tolv {

namespace {

// A file "/U" adds: the name its entry line begins with, and its name on the disk.
struct NewEntry {
  std::string written;
  std::string realName;
};

// The files not listed, in byte order of their DOS names, each named by its DOS name;
// under LONGNAMES by its real name as an entry writes it (by its DOS name when the
// real name would find another file), in byte order of what is written, and none for
// a file whose name no entry can hold. `realNameOf` holds the
// real names under LONGNAMES or "/D".
std::vector<NewEntry> NewEntries(RunState& run, const Area& area, const NameTable& names,
                                 const std::vector<bool>& listed,
                                 const std::unordered_map<std::string, std::string>& realNameOf) {
  std::vector<NewEntry> entries;
  for (std::size_t slot = 1; slot <= names.Count(); ++slot) {
    if (listed[slot]) continue;
    auto real = realNameOf.find(names[slot]);
    std::string realName = real != realNameOf.end() ? real->second : names[slot];
    if (!run.settings.longNames) {
      entries.push_back({names[slot], std::move(realName)});
      continue;
    }
    std::optional<std::string> name = EntryNameFor(realName, run.settings.extDescMarker);
    if (!name) {
      run.diagnostics.Tell(DescriptionFileName(area) + ": " + Quoted(realName) +
                           " not added: its name holds a control byte, \"*\", \"?\", \"\\\" "
                           "or \":\" (rename the file)");
      continue;
    }
    // A real name that is another file's DOS name, or spells its alias, finds that
    // file, which was there first: such an entry would never list its own file, and
    // every run would add it again. It names its file by its DOS name instead.
    if (FindFirstInArea(run, area, realName) == kFound && run.search.EntryName() != names[slot])
      *name = names[slot];
    entries.push_back({std::move(*name), std::move(realName)});
  }
  if (run.settings.longNames)
    std::sort(entries.begin(), entries.end(),
              [](const NewEntry& a, const NewEntry& b) { return a.written < b.written; });
  return entries;
}

// A file that is no archive, or an archive without a description member, is an
// ordinary upload; anything else kept a description from being read and is told.
bool IsWorthTelling(MemberProblem problem) {
  return problem != MemberProblem::kNone && problem != MemberProblem::kNotArchive &&
         problem != MemberProblem::kNoMember;
}

// The upload as a diagnostic names it: the area's path and the file's name, quoted
// when a control byte in the name could reach the sysop's terminal.
std::string UploadName(const Area& area, const std::string& realName) {
  std::string name = area.path + realName;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return Quoted(name);
  return name;
}

// The description "/D" takes from the upload's FILE_ID.DIZ or DESC.SDI; nothing when
// there is none to take, and the UPDATE text is used.
std::optional<UploadDescription> DescriptionFromArchive(RunState& run, const Area& area,
                                                        const std::string& hostDirectory,
                                                        const NewEntry& entry) {
  MemberRead read = ReadDescriptionMemberApart(JoinPath(hostDirectory, entry.realName));
  if (read.problem == MemberProblem::kNone)
    return DescribeUpload(read.bytes, run.settings.extDescMarker, entry.written);
  if (IsWorthTelling(read.problem))
    run.diagnostics.Tell(UploadName(area, entry.realName) +
                         ": no FILE_ID.DIZ read: " + std::string(MemberProblemText(read.problem)));
  return std::nullopt;
}

}  // namespace

void UpdateArea(RunState& run, const Area& area, const NameTable& nofileMatches) {
  const bool longNames = run.settings.longNames;
  const bool describe = area.HasOption("/D");
  NameTable names;
  // A file whose real name is not its DOS name (a long or lower-case name) counts as
  // listed by an entry of its real name, byte for byte, as the scan finds it by it.
  std::unordered_map<std::string, std::string> dosNameOf;
  std::unordered_map<std::string, std::string> realNameOf;  // under LONGNAMES or "/D"
  std::string hostDirectory;
  for (int found = FindFirstInArea(run, area, "*.*"); found == kFound;
       found = run.search.FindNext()) {
    names.Add(run.search.EntryName());
    const std::string& real = run.search.EntryRealName();
    if (real != names[names.Count()]) dosNameOf.emplace(real, names[names.Count()]);
    if (longNames || describe) realNameOf.emplace(names[names.Count()], real);
    if (hostDirectory.empty()) hostDirectory = run.search.DirectoryHostPath();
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
  if (run.settings.backup)
    if (std::size_t slot = names.Find(kBackupFileName)) listed[slot] = true;

  number = run.files.NextFreeFileNumber();
  run.files.OpenFile(descriptionFile, number, OpenMode::kAppend);
  FileChannel& output = run.files.Channel(number);
  if (run.settings.backup) run.files.KeepBackup(number, BackupFileName(area));
  if (output.unixLineEnds()) output.UseLineFeedLineEnds();
  // Each description is read in a forked child, and a child gets only the thread that
  // forked it: no other thread may be about, holding a lock the child could need.
  if (describe) run.directories.EndThreads();
  bool first = true;
  for (const NewEntry& entry : NewEntries(run, area, names, listed, realNameOf)) {
    std::optional<UploadDescription> described;
    if (describe) described = DescriptionFromArchive(run, area, hostDirectory, entry);
    if (first) {
      // The new entry must not join a last line that has no line end.
      output.EndLastLineFirst();
      first = false;
    }
    PrintText(output, entry.written);
    PrintText(output, " ");
    if (!described) {
      PrintText(output, run.settings.updateText, Ending::kEndLine);
      continue;
    }
    PrintText(output, described->description, Ending::kEndLine);
    for (const std::string& line : described->continuation)
      PrintText(output, line, Ending::kEndLine);
  }
  run.files.CloseFile(number);
}

}  // namespace tolv
