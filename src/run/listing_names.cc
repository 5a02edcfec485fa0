/*
 * Collects the listings a configuration asks for and checks them against the files the run reads
 * or backs up. The check first gathers the identities of those inputs, each with wording for the
 * message, then compares each wanted listing with them. The first clash ends the run through Fail.
 */
#include "run/listing_names.h"

#include <optional>
#include <utility>

#include "areas/description_file.h"

namespace tolv {

std::vector<ListingName> ListingNamesOf(const Settings& settings) {
  // The order must match the opening order in Run and AddNewListings. The names are pointers into
  // the settings, so the result is valid only while those live.
  const std::pair<ListingName, bool> all[] = {
      {{"AVAIL", &settings.plainName}, settings.plainWanted},
      {{"AVAILANSI", &settings.ansiName}, settings.ansiWanted},
      {{"AVAILUTF8", &settings.utf8Name}, settings.utf8Wanted},
      {{"AVAILHTML", &settings.htmlName}, settings.htmlWanted},
      {{"AVAILJSON", &settings.jsonName}, settings.jsonWanted},
      {{"NEWFILES", &settings.newFiles.name}, settings.newFiles.wanted},
      {{"NEWFILESANSI", &settings.newFilesAnsi.name}, settings.newFilesAnsi.wanted},
  };
  std::vector<ListingName> names;
  for (const auto& [listing, wanted] : all)
    if (wanted) names.push_back(listing);
  return names;
}

void RefuseListingsOverInputs(FileChannels& files, const Settings& settings,
                              std::string_view configurationName) {
  struct Input {
    FileIdentity identity;
    std::string what;
  };
  std::vector<Input> inputs;
  const std::optional<FileIdentity> configuration = files.Identify(configurationName);
  // A name without an identity is skipped, here and below.
  if (configuration) inputs.push_back({*configuration, "the configuration file"});
  for (std::size_t i = 0; i < settings.areas.size(); ++i)
    if (auto identity = files.Identify(DescriptionFileName(settings.areas[i])))
      inputs.push_back({std::move(*identity), "the FILES.BBS of area " + std::to_string(i + 1)});

  // The backups are written as well, so the configuration must not be one of them.
  for (std::size_t i = 0; i < settings.areas.size() && settings.backup; ++i) {
    const Area& area = settings.areas[i];
    // An area with neither option adds no backup to the inputs; without BACKUP the loop body never
    // runs.
    if (!area.HasOption("/U") && !area.HasOption("/W")) continue;
    if (auto identity = files.Identify(BackupFileName(area))) {
      // Compared here because the loop below tests listings only. The identity is moved into the
      // inputs afterwards, since the message still needs its path.
      if (configuration && identity->SameFileAs(*configuration))
        Fail(FailureNumber::kFileAlreadyOpen,
             {std::string(configurationName), identity->hostPath +
                                                  ": BACKUP keeps the FILES.BBS of area " +
                                                  std::to_string(i + 1) + " in it"});
      inputs.push_back({std::move(*identity), "the FILES.BAK of area " + std::to_string(i + 1)});
    }
  }

  for (const ListingName& listing : ListingNamesOf(settings)) {
    std::optional<FileIdentity> identity = files.Identify(*listing.name);
    if (!identity) continue;
    for (const Input& input : inputs)
      if (identity->SameFileAs(input.identity))
        Fail(FailureNumber::kFileAlreadyOpen,
             {*listing.name,
              identity->hostPath + ": " + std::string(listing.keyword) + " names " + input.what});
  }
}

}  // namespace tolv
