#include "DOSKIT/directory_search.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "DOSKIT/dos_paths.h"

namespace tolv {
namespace {

// A directory that is not there, a path through a file or a name too long names no
// directory, and holds nothing to find; any other failure means a directory that is
// there could not be searched or read.
int Unreadable(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? 0 : error;
}

bool HoldsPathByte(std::string_view name) {
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':') return true;
  return false;
}

}  // namespace

int DirectorySearch::FindFirst(std::string_view pathPrefix, std::string_view name,
                               [[maybe_unused]] int attribute) {
  record_.candidates.clear();
  record_.next = 0;
  record_.hasFound = false;
  readError_ = 0;
  // A search that finds no directory keeps none.
  auto noDirectory = [&](int result) {
    record_.listing.reset();
    return result;
  };
  auto unreadable = [&](int error) {
    readError_ = Unreadable(error);
    return noDirectory(error == EACCES || error == EPERM ? kDosAccessDenied : kDosPathNotFound);
  };
  if (HoldsPathByte(name)) return noDirectory(kDosFileNotFound);

  // DOS was given the prefix and the name as one string, so a prefix without its
  // trailing separator ("UP") begins the pattern ("UP*.*"), as it begins the name of
  // the FILES.BBS that is opened beside it.
  searchSpec_.assign(pathPrefix);
  searchSpec_.append(name);
  if (searchSpec_.empty()) return noDirectory(kDosFileNotFound);
  std::string_view directory = DirectoryPart(searchSpec_);
  std::string_view pattern = std::string_view(searchSpec_).substr(directory.size());
  if (HoldsPathByte(pattern)) return noDirectory(kDosFileNotFound);

  const ResolvedDirectory& resolved = directories_.ResolveDirectory(directory);
  if (resolved.error != 0) return unreadable(resolved.error);
  // One lookup after another in the same directory goes on with its listing.
  if (!record_.listing || !directories_.IsLastUsed(record_.listing.get()) ||
      record_.listing->hostPath() != resolved.hostPath) {
    ListingResult read = directories_.Listing(resolved.hostPath);
    if (!read.listing) return unreadable(read.error);
    record_.listing = std::move(read.listing);
  }

  record_.pattern = ParseDosPattern(pattern);
  if (!record_.pattern.hasWildcards) {
    // One hash lookup for the real name and one for the DOS name: no walk. A file of
    // exactly this real name comes first, so a long name finds its own file even when
    // cut to 8.3 it also names another one.
    std::vector<std::size_t>& candidates = record_.candidates;
    record_.listing->FindRealName(pattern, candidates);
    // Of names that differ only in letter case, the one written byte for byte is the
    // file meant: "readme.txt" must not show "README.txt" beside it.
    const auto& files = record_.listing->files();
    auto exact = std::find_if(candidates.begin(), candidates.end(),
                              [&](std::size_t index) { return files[index].realName == pattern; });
    if (exact != candidates.end()) std::rotate(candidates.begin(), exact, exact + 1);
    if (record_.pattern.usable) {
      if (auto byName = record_.listing->FindImage(record_.pattern.image)) {
        const DirectoryEntry& holder = files[*byName];
        auto known = std::find(candidates.begin(), candidates.end(), *byName);
        // A name that is exactly a file's alias names that file, and so does its DOS
        // name written byte for byte, as "/U" writes it: the file was there first, and
        // a later upload whose real name spells the name must not take its entry.
        const bool aliasNamed = UpperCaseAscii(pattern) == holder.dosName &&
                                UpperCaseAscii(holder.realName) != holder.dosName;
        if (aliasNamed || pattern == holder.dosName) {
          if (known != candidates.end()) candidates.erase(known);
          candidates.insert(candidates.begin(), *byName);
        } else if (known == candidates.end()) {
          candidates.push_back(*byName);
        }
      }
    }
  }
  return Advance();
}

// The directory that a search for every file would read.
const ResolvedDirectory& DirectorySearch::ResolvePrefix(std::string_view pathPrefix) {
  std::string searchSpec(pathPrefix);
  searchSpec.append("*.*");
  return directories_.ResolveDirectory(DirectoryPart(searchSpec));
}

int DirectorySearch::ReadDirectory(std::string_view pathPrefix) {
  const ResolvedDirectory& resolved = ResolvePrefix(pathPrefix);
  if (resolved.error != 0) return Unreadable(resolved.error);
  return Unreadable(directories_.Listing(resolved.hostPath).error);
}

void DirectorySearch::ReadDirectoryAhead(std::string_view pathPrefix) {
  const ResolvedDirectory& resolved = ResolvePrefix(pathPrefix);
  if (resolved.error == 0) directories_.ReadAhead(resolved.hostPath);
}

std::size_t DirectorySearch::KeepFound(FoundFiles& files) const {
  auto& listings = files.listings_;
  if (listings.empty() || listings.back() != record_.listing) listings.push_back(record_.listing);
  files.files_.push_back(
      {static_cast<std::uint32_t>(listings.size() - 1), static_cast<std::uint32_t>(record_.found)});
  return files.files_.size() - 1;
}

void DirectorySearch::ReadStatuses(FoundFiles& files) {
  files.StartReading(directories_.workers());
}

FoundFiles::FoundFiles() = default;

FoundFiles::~FoundFiles() = default;

void FoundFiles::StartReading(WorkerPool& workers) {
  readBy_.assign(files_.size(), kKnown);
  std::vector<std::vector<std::uint32_t>> firstPlaces(listings_.size());
  for (std::uint32_t number = 0; number < files_.size(); ++number) {
    const Place& place = files_[number];
    if (listings_[place.listing]->HasStatus(place.index)) continue;
    std::vector<std::uint32_t>& first = firstPlaces[place.listing];
    if (first.empty()) first.assign(listings_[place.listing]->files().size(), kKnown);
    if (first[place.index] == kKnown) first[place.index] = number;
    readBy_[number] = first[place.index];
  }
  reading_ = std::make_unique<PieceWork>(workers, (files_.size() + kPiece - 1) / kPiece,
                                         &FoundFiles::ReadPiece, this);
}

void FoundFiles::ReadPiece(void* context, std::size_t piece) noexcept {
  auto& files = *static_cast<FoundFiles*>(context);
  const std::size_t first = piece * kPiece;
  const std::size_t last = std::min(files.files_.size(), first + kPiece);
  std::array<struct stat, kPiece> answers;
  std::array<bool, kPiece> answered{};
  for (std::size_t number = first; number < last; ++number) {
    if (files.readBy_[number] != number) continue;
    const Place& place = files.files_[number];
    answered[number - first] =
        files.listings_[place.listing]->AskStatus(place.index, answers[number - first]);
  }
  // One turn at local time for the piece.
  LocalTimeTurn turn;
  for (std::size_t number = first; number < last; ++number) {
    if (files.readBy_[number] != number) continue;
    const Place& place = files.files_[number];
    files.listings_[place.listing]->KeepStatus(
        place.index, answered[number - first] ? &answers[number - first] : nullptr, turn);
  }
}

const std::string& FoundFiles::RealName(std::size_t number) const {
  const Place& place = files_.at(number);
  return listings_[place.listing]->files()[place.index].realName;
}

const FileStatus& FoundFiles::Status(std::size_t number) {
  const Place& place = files_.at(number);
  if (reading_ && readBy_[number] != kKnown) reading_->Need(readBy_[number] / kPiece);
  return listings_[place.listing]->Status(place.index);
}

int DirectorySearch::FindNext() {
  if (!record_.listing) return kDosNoMoreFiles;
  return Advance();
}

int DirectorySearch::Advance() {
  record_.hasFound = false;
  const auto& files = record_.listing->files();
  if (!record_.pattern.hasWildcards) {
    if (record_.next >= record_.candidates.size()) return kDosNoMoreFiles;
    record_.found = record_.candidates[record_.next++];
    record_.hasFound = true;
    return kFound;
  }
  while (record_.next < files.size()) {
    std::size_t index = record_.next++;
    if (MatchesDosImage(record_.pattern, files[index].image)) {
      record_.found = index;
      record_.hasFound = true;
      return kFound;
    }
  }
  return kDosNoMoreFiles;
}

const std::string& DirectorySearch::EntryName() const {
  static const std::string kNothing;
  if (!record_.hasFound) return kNothing;
  return record_.listing->files()[record_.found].dosName;
}

const std::string& DirectorySearch::EntryRealName() const {
  static const std::string kNothing;
  if (!record_.hasFound) return kNothing;
  return record_.listing->files()[record_.found].realName;
}

const std::string& DirectorySearch::DirectoryHostPath() const {
  static const std::string kNothing;
  if (!record_.listing) return kNothing;
  return record_.listing->hostPath();
}

const FileStatus& DirectorySearch::EntryStatus() {
  static const FileStatus kNothing;
  if (!record_.hasFound) return kNothing;
  return record_.listing->Status(record_.found);
}

std::int64_t DirectorySearch::EntrySize() { return EntryStatus().size; }

DosDate DirectorySearch::EntryDate() {
  const FileStatus& status = EntryStatus();
  return DosDate{status.year, status.month, status.day};
}

DosTime DirectorySearch::EntryTime() {
  const FileStatus& status = EntryStatus();
  return DosTime{status.hour, status.minute, status.second / 2};
}

DiskSpace DiskFreeSpace([[maybe_unused]] std::string_view drive, bool& known) {
  DiskSpace space;
  struct statvfs figures;
  known = ::statvfs(".", &figures) == 0;
  if (known) {
    space.totalClusters = figures.f_blocks;
    space.bytesPerSector = figures.f_frsize;
    space.freeClusters = figures.f_bavail;
    space.sectorsPerCluster = 1;
  }
  return space;
}

}  // namespace tolv
