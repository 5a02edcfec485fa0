// The directory search of DOS: find the first ordinary file that matches a pattern in
// a directory, then the next ones, and read the found file's name, size and date.
//
// On DOS each search filled one 128-byte buffer registered once as the disk transfer
// area, through an interrupt-call routine with register images (CallInterrupt,
// RegisterRecord, the transfer area, DosVersion). Linux has no counterpart of that
// interface, so none is built: the SearchRecord here holds the search state and the
// entry found, and the file system is asked through DirectoryCache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/dos_names.h"

namespace tolv {

/// Results of FindFirst and FindNext: 0 when a file was found, otherwise DOS's code.
inline constexpr int kFound = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosNoMoreFiles = 18;

struct DosDate {
  int year = 1980;  // the real year
  int month = 0;
  int day = 0;
};

struct DosTime {
  int hour = 0;
  int minute = 0;
  int twoSeconds = 0;  // the seconds divided by two, as DOS stores them
};

/// Files that searches found, kept to come back to in order: a pass finds all the
/// files it needs first, then has their sizes and dates read by the worker threads
/// (DirectorySearch::ReadStatuses) while it takes the files one after the other. The
/// workers read in that order, ahead of the pass, and the pass reads a file's status
/// itself when no worker has begun it yet. Nothing may write into the directories
/// while they read.
class FoundFiles {
 public:
  FoundFiles();
  /// Waits for the workers still reading.
  ~FoundFiles();
  FoundFiles(const FoundFiles&) = delete;
  FoundFiles& operator=(const FoundFiles&) = delete;

  std::size_t count() const { return files_.size(); }
  /// The real name, and the size and date, of the file kept as `number`.
  const std::string& RealName(std::size_t number) const;
  const FileStatus& Status(std::size_t number);

 private:
  friend class DirectorySearch;
  static constexpr std::uint32_t kKnown = UINT32_MAX;
  static constexpr std::size_t kPiece = 32;  // files a worker reads at a time
  struct Place {
    std::uint32_t listing;  // in listings_
    std::uint32_t index;    // in that listing's files
  };
  void StartReading(WorkerPool& workers);
  static void ReadPiece(void* files, std::size_t piece) noexcept;

  std::vector<std::shared_ptr<DirectoryListing>> listings_;  // each one once, kept alive
  std::vector<Place> files_;
  // Per file, the number of the file whose reading gives its status (its first
  // place: a file named twice is read once), or kKnown.
  std::vector<std::uint32_t> readBy_;
  std::unique_ptr<PieceWork> reading_;
};

/// The state of the search under way and the last file it found.
struct SearchRecord {
  std::shared_ptr<DirectoryListing> listing;
  DosPattern pattern;
  std::vector<std::size_t> candidates;  // for a pattern without wildcards
  std::size_t next = 0;                 // next file or candidate to look at
  std::size_t found = 0;                // index of the last file found
  bool hasFound = false;
};

class DirectorySearch {
 public:
  explicit DirectorySearch(DirectoryCache& directories) : directories_(directories) {}

  /// Starts a search for the path prefix joined directly with the name or pattern, as
  /// DOS joined them: "C:\BBS\UP\" with "*.*" searches C:\BBS\UP\ for every file, "UP"
  /// with "*.*" the current directory for UP*.*, and an empty prefix the current
  /// directory. Only ordinary files are ever found, whatever `attribute` holds; files
  /// come in ascending byte order of their DOS names. A pattern without wildcards also
  /// matches the files of that real name, letter case ignored, and those come first,
  /// the one whose real name is the name byte for byte before the others; but a name
  /// that is exactly another file's alias finds that file first. A
  /// name holding "\", "/" or ":" never matches: a name read from a file must not
  /// reach outside its directory.
  int FindFirst(std::string_view pathPrefix, std::string_view name, int attribute = 0);

  /// The next file of the search begun by the last FindFirst.
  int FindNext();

  /// Reads the directory of the path prefix, as FindFirst takes it, so that a directory
  /// that cannot be read is met before anything depends on what it holds. 0 when it
  /// was read, or when it does not exist (a search there finds nothing, and a file
  /// there is "Path not found"); otherwise the errno that kept it from being read.
  int ReadDirectory(std::string_view pathPrefix);
  /// Why the last FindFirst could not read a directory that exists, as ReadDirectory
  /// tells it: then it found nothing, but not because nothing is there. 0 otherwise.
  int readError() const { return readError_; }

  /// The DOS name of the last file found: upper case, 8.3, no path.
  const std::string& EntryName() const;
  /// Its real name in the directory.
  const std::string& EntryRealName() const;
  /// The host path of the directory searched; empty when the search found nothing.
  const std::string& DirectoryHostPath() const;
  /// Its size and last-write time, read on first need. Valid until TOLV writes into
  /// the directory.
  const FileStatus& EntryStatus();
  /// Its size in bytes (64-bit).
  std::int64_t EntrySize();
  /// Its last-write date, local time.
  DosDate EntryDate();
  /// Its last-write time, local time.
  DosTime EntryTime();

  /// Keeps the last file found among `files`, under the number this returns.
  std::size_t KeepFound(FoundFiles& files) const;
  /// Starts reading the sizes and dates of the files kept, on the worker threads of the
  /// directory cache; no file may be kept afterwards.
  void ReadStatuses(FoundFiles& files);

  /// Has the directory of the path prefix, as ReadDirectory takes it, read by a worker
  /// while the run does other work (DirectoryCache::ReadAhead). Nothing when it does
  /// not resolve: then it is met when it is searched, as always.
  void ReadDirectoryAhead(std::string_view pathPrefix);

 private:
  int Advance();
  const ResolvedDirectory& ResolvePrefix(std::string_view pathPrefix);

  DirectoryCache& directories_;
  SearchRecord record_;
  int readError_ = 0;
  std::string searchSpec_;  // the prefix and the name of the last FindFirst
};

/// Total and free space of the file system of a drive, in DOS's terms (on Linux the
/// file system of the current directory, since drive letters are dropped).
struct DiskSpace {
  std::uint64_t totalClusters = 0;
  std::uint64_t bytesPerSector = 0;
  std::uint64_t freeClusters = 0;
  std::uint64_t sectorsPerCluster = 0;
};
/// `known` is false when the file system cannot be asked; the figures are then zero.
DiskSpace DiskFreeSpace(std::string_view drive, bool& known);

}  // namespace tolv
