#include "run/program_run.h"

#include <chrono>
#include <deque>
#include <new>
#include <optional>
#include <thread>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/directory_search.h"
#include "DOSKIT/host_paths.h"
#include "areas/area_directory.h"
#include "areas/description_file.h"
#include "areas/scan_pass.h"
#include "areas/update_pass.h"
#include "base/version.h"
#include "listing/html_listing.h"
#include "listing/json_listing.h"
#include "listing/listings.h"
#include "listing/new_files_filter.h"
#include "listing/text_listing.h"
#include "listing/utf8_listing.h"
#include "run/configuration.h"
#include "run/failure_report.h"
#include "run/listing_names.h"
#include "textio/file_channel.h"
#include "textio/unified_diff.h"

namespace tolv {
namespace {

void MakeColorSequences(ColorSet& colors) {
  for (std::string* member : {&colors.name, &colors.size, &colors.date, &colors.description,
                              &colors.missing, &colors.text})
    *member = MakeColorSequence(*member);
}

// How many times an area is processed anew because another program keeps changing
// its FILES.BBS, before the run gives up.
constexpr int kMostRewrites = 20;

// A listing file of the run, and how many files its listing lists.
struct OpenedListing {
  int number;
  const std::string* name;  // as the configuration wrote it
  std::int64_t files = 0;
};
// In the order they were opened; each keeps its place, for the count's sake.
using ListingFiles = std::deque<OpenedListing>;

FileChannel& OpenListing(RunState& run, ListingFiles& opened, const std::string& name,
                         std::string_view kind) {
  PrintText(run.console, "Writing ");
  PrintText(run.console, name);
  PrintText(run.console, kind, Ending::kEndLine);
  int number = run.files.NextFreeFileNumber();
  run.files.OpenFile(name, number, OpenMode::kListing);
  opened.push_back({number, &name});
  return run.files.Channel(number);
}

// Hands every line on, and counts the files listed: what a dry run tells of a listing.
class CountedListing final : public Listing {
 public:
  CountedListing(std::unique_ptr<Listing> listing, std::int64_t& files)
      : listing_(std::move(listing)), files_(files) {}

  void Opening() override { listing_->Opening(); }
  void Block(BlockKind kind, const TemplateBlock& block, const MacroValues& values) override {
    listing_->Block(kind, block, values);
  }
  void IndexLine(int number, std::string_view description) override {
    listing_->IndexLine(number, description);
  }
  void IndexEnd() override { listing_->IndexEnd(); }
  void AreaStart(int number, const Area& area) override { listing_->AreaStart(number, area); }
  void AreaEnd() override { listing_->AreaEnd(); }
  void Entry(std::string_view name, std::string_view description, const FoundFile& file) override {
    ++files_;
    listing_->Entry(name, description, file);
  }
  void Missing(std::string_view name, std::string_view description) override {
    listing_->Missing(name, description);
  }
  void Text(std::string_view record) override { listing_->Text(record); }
  void Closing() override { listing_->Closing(); }

 private:
  std::unique_ptr<Listing> listing_;
  std::int64_t& files_;
};

// The listing of the file opened last, counted.
std::unique_ptr<Listing> Counted(ListingFiles& opened, std::unique_ptr<Listing> listing) {
  return std::make_unique<CountedListing>(std::move(listing), opened.back().files);
}

void AddListing(Listings& listings, std::unique_ptr<Listing> listing) {
  listing->Opening();
  listings.Add(std::move(listing));
}

void AddTextListing(Listings& listings, ListingFiles& opened, FileChannel& file,
                    const Settings& settings, const ColorSet* colors) {
  AddListing(listings, Counted(opened, std::make_unique<TextListing>(file, settings, colors)));
}

// The listings beyond the origin's two, opened after them in the order of their keywords.
void AddNewListings(RunState& run, Listings& listings, ListingFiles& opened,
                    const ClockReading& now) {
  const Settings& settings = run.settings;
  const CodePage codePage = CodePage::Find(settings.codePage).value_or(CodePage());
  if (settings.utf8Wanted) {
    FileChannel& file = OpenListing(run, opened, settings.utf8Name, " in UTF-8");
    AddListing(listings, Counted(opened, std::make_unique<Utf8Listing>(file, settings, codePage)));
  }
  if (settings.htmlWanted) {
    FileChannel& file = OpenListing(run, opened, settings.htmlName, " in HTML");
    AddListing(listings, Counted(opened, std::make_unique<HtmlListing>(file, settings, codePage)));
  }
  if (settings.jsonWanted) {
    FileChannel& file = OpenListing(run, opened, settings.jsonName, " in JSON");
    AddListing(listings,
               Counted(opened, std::make_unique<JsonListing>(file, settings, codePage, now)));
  }
  const struct {
    const NewFilesListing& wanted;
    std::string_view kind;
    const ColorSet* colors;
  } newFiles[] = {{settings.newFiles, " (new files)", nullptr},
                  {settings.newFilesAnsi, " (new files, ANSI)", &settings.colors}};
  for (const auto& listing : newFiles) {
    if (!listing.wanted.wanted) continue;
    FileChannel& file = OpenListing(run, opened, listing.wanted.name, listing.kind);
    const std::int64_t since = now.secondsSince1970 - std::int64_t{listing.wanted.days} * 86400;
    // Counted behind the filter: the new files only.
    AddListing(
        listings,
        std::make_unique<NewFilesFilter>(
            Counted(opened, std::make_unique<TextListing>(file, settings, listing.colors)), since));
  }
}

// What a dry run tells of each listing, once the run has ended well.
std::string WouldWrite(RunState& run, const ListingFiles& opened) {
  std::string lines;
  for (const OpenedListing& listing : opened)
    lines += "would write " + Visible(*listing.name) + ": " +
             std::to_string(run.files.Channel(listing.number).bytesWritten()) + " bytes, " +
             std::to_string(listing.files) + " files\n";
  return lines;
}

int Run(RunState& run, Listings& listings, std::string_view commandTail, float startTime,
        std::string& wouldWrite) {
  Console& console = run.console;
  console.ClearScreen();
  PrintText(console, kBannerLine, Ending::kEndLine);
  PrintText(console, "", Ending::kEndLine);

  std::string configName = ConfigurationName(commandTail);
  PrintText(console, "Reading ");
  PrintText(console, configName, Ending::kEndLine);
  run.settings = ReadConfiguration(run.files, console, run.diagnostics, configName);
  Settings& settings = run.settings;
  if (settings.unknownKeywordSeen || settings.invalidSettingSeen) {
    console.Bell();
    return kExitUnknownKeywords;
  }
  RefuseListingsOverInputs(run.files, settings, configName);
  MakeColorSequences(settings.colors);
  PrintText(console, "", Ending::kEndLine);

  // The moment the run's new files are counted back from, and the JSON listing's date.
  const ClockReading now = ReadClock();
  if (ListingNamesOf(settings).empty())
    PrintText(console, "NO OUTPUT DEFINED!  USE AVAIL OR AVAILANSI!", Ending::kEndLine);
  ListingFiles opened;
  if (settings.plainWanted)
    AddTextListing(listings, opened, OpenListing(run, opened, settings.plainName, " in ASCII"),
                   settings, nullptr);
  if (settings.ansiWanted)
    AddTextListing(listings, opened, OpenListing(run, opened, settings.ansiName, " in ANSI"),
                   settings, &settings.colors);
  AddNewListings(run, listings, opened, now);

  listings.Block(BlockKind::kHeader, settings.header, MacroValuesOf(run));
  if (settings.listAreas) listings.AreaIndex(settings);

  // The loop leaves currentArea at areaCount + 1, and FOOTER's !D shows that number.
  const int areaCount = settings.areaCount();
  for (run.currentArea = 1; run.currentArea <= areaCount; ++run.currentArea)
    ProcessArea(run, listings);

  listings.Block(BlockKind::kFooter, settings.footer, MacroValuesOf(run));
  listings.Closing();
  listings.Clear();
  if (run.files.changesNothing()) wouldWrite = WouldWrite(run, opened);
  // Only a run that ends well replaces the listings; a failure before this point
  // leaves every one as it was.
  std::vector<int> numbers;
  for (const OpenedListing& listing : opened) numbers.push_back(listing.number);
  run.files.CloseFiles(numbers);

  console.EndLine();
  console.EndLine();
  static const FormatTemplate kElapsed("Elapsed time: ###.# sec");
  TemplatePrint(console, kElapsed)
      .Single(SecondsSinceMidnight(ReadClock()) - startTime, Ending::kEndLine);
  return kExitNormal;
}

// What a failure that names no file of its own is about: the area the run was in,
// or else its configuration.
FailureSubject WhereTheRunIs(const RunState& run, std::string_view commandTail) {
  if (run.currentArea >= 1 && run.currentArea <= run.settings.areaCount()) {
    const Area& area = run.settings.areas[static_cast<std::size_t>(run.currentArea - 1)];
    return {area.path, "area " + std::to_string(run.currentArea) + " " + Quoted(area.description)};
  }
  return {ConfigurationName(commandTail), ""};
}

// The path a diff names: the Linux path of the file that really changes (through
// symbolic links, as the rewrite replaces the file a link points to), from the current
// directory when the file lies below it, so that `patch -p0` there applies it.
std::string DiffPath(const std::string& hostPath) {
  std::string here = CurrentDirectory();
  if (!here.ends_with('/')) here += '/';
  return hostPath.starts_with(here) ? hostPath.substr(here.size()) : hostPath;
}

// After the log: what the run would have changed. A failed run shows the changes it
// would have made to FILES.BBS before the failure, which a real run keeps, and no
// listing, which a real one leaves as it was.
void ShowDryRun(Console& console, const FileChannels& files, const std::string& wouldWrite) {
  for (const DryRunChange& change : files.DryRunChanges())
    console.WriteUnformatted(UnifiedDiff(DiffPath(change.path), change.before, change.after));
  console.WriteUnformatted(wouldWrite);
}

}  // namespace

void ProcessArea(RunState& run, Listings& listings) {
  const Area& area = run.settings.areas[static_cast<std::size_t>(run.currentArea - 1)];
  Console& console = run.console;
  console.EndLine();
  PrintText(console, area.description);
  PrintText(console, "... ");
  run.progressColumn = console.column() + 1;

  // Another run that changes this FILES.BBS now is waited for, from the update to
  // the end of the rewrite.
  const std::string descriptionFile = DescriptionFileName(area);
  DirectoryLock lock;
  // Another run that holds the lock is changing the directory right now: what was read
  // of it ahead is not to be trusted.
  if (area.HasOption("/U") || area.HasOption("/W"))
    lock = run.files.LockFor(descriptionFile, [&] {
      run.directories.DropReadAhead();
      ShowProgress(run, "Waiting...     ");
    });

  // A rewrite finds FILES.BBS changed by another program when that program wrote into
  // it meanwhile; the area is then read and processed anew, and its lines, held back
  // until then, are listed once.
  const bool rewrites = area.HasOption("/W");
  const RunTotals totalsBefore = run.totals;
  for (int attempt = 1;; ++attempt) {
    if (rewrites) listings.Hold();
    ReadAreaDirectory(run, area);
    NameTable nofileMatches = BuildNofileMatches(run, area);
    listings.AreaStart(run.currentArea, area);
    // The totals still hold the previous area's counts here, and its !H and !I show
    // them.
    listings.Block(BlockKind::kDirHeader, run.settings.dirHeader, MacroValuesOf(run));
    if (area.HasOption("/U")) {
      ShowProgress(run, "Adding...     ");
      UpdateArea(run, area, nofileMatches);
    }
    if (ScanArea(run, listings, area, nofileMatches)) break;
    if (attempt == kMostRewrites) {
      std::optional<FileIdentity> file = run.files.Identify(descriptionFile);
      Fail(FailureNumber::kPermissionDenied,
           {descriptionFile, (file ? file->hostPath + ": " : std::string()) +
                                 "another program changed it during each of " +
                                 std::to_string(kMostRewrites) + " rewrites"});
    }
    listings.Discard();
    run.totals = totalsBefore;
    // A program that is appending a burst of lines is given time to finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
  listings.Block(BlockKind::kDirFooter, run.settings.dirFooter, MacroValuesOf(run));
  listings.AreaEnd();
  listings.Release();
  ShowProgress(run, std::string(20, ' '));

  run.totals.AddAreaToRun();
}

int RunProgram(const RunOptions& options, std::string_view commandTail, Console& console,
               Diagnostics& diagnostics, bool interactive) {
  // A quiet run keeps its log until the end; one that goes wrong then shows all of it,
  // so the sysop sees which area it stopped at.
  if (options.quiet) console.Hold();
  const float startTime = SecondsSinceMidnight(ReadClock());
  WorkerPool workers(WorkerPool::ThreadsForThisMachine());
  DirectoryCache directories(workers);
  FileChannels files(directories);
  if (options.dryRun) files.ChangeNothing();
  DirectorySearch search(directories);
  RunState run(console, diagnostics, directories, files, search);
  run.options = options;
  Listings listings;
  int status = kExitFailure;
  std::string wouldWrite;
  try {
    try {
      status = Run(run, listings, commandTail, startTime, wouldWrite);
    } catch (const std::bad_alloc&) {
      Fail(FailureNumber::kOutOfStringSpace);
    }
  } catch (const Failure& failure) {
    listings.Clear();
    console.Release();  // the report, and the key it may wait for, follow the log
    ReportFailure(failure, console, diagnostics, WhereTheRunIs(run, commandTail), files,
                  interactive);
    status = kExitFailure;
  }
  files.AbandonAll();
  if (status != kExitNormal) console.Release();
  if (options.dryRun) ShowDryRun(console, files, status == kExitNormal ? wouldWrite : "");
  console.Flush();
  return status;
}

}  // namespace tolv
