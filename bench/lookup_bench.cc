// What a directory search costs as the folder grows. The scan pass looks up every
// FILES.BBS entry by its name, once, and reads its size and date; the update pass and
// the NOFILE patterns walk the whole folder. Looking up one name must cost the same
// in a folder of 10 files and in one of 10,000.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "DOSKIT/directory_cache.h"
#include "DOSKIT/directory_search.h"
#include "DOSKIT/dos_names.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder of sparse files with 8.3 names in mixed case (Game0001.Zip,
// util0002.arc, ...), and the names as a FILES.BBS lists them: upper case, shuffled.
class Folder {
 public:
  explicit Folder(int files) {
    std::string pattern = (fs::temp_directory_path() / "tolv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    const char* prefixes[] = {"Game", "util", "Demo", "ARC", "pIc"};
    const char* extensions[] = {"Zip", "arc", "TXT", "lzh", "Gif"};
    for (int i = 0; i < files; ++i) {
      char number[8];
      std::snprintf(number, sizeof number, "%04d", i % 10000);
      std::string name = std::string(prefixes[i % 5]) + number + "." + extensions[(i / 5) % 5];
      std::string file = (path_ / name).string();
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::ftruncate(fd, 1000LL * i + 17) != 0)
        throw std::runtime_error("cannot make " + file);
      ::close(fd);
      entries_.push_back(tolv::UpperCaseAscii(name));
    }
    std::shuffle(entries_.begin(), entries_.end(), std::mt19937(files));
    // The area path as a configuration written on DOS gives it.
    area_ = "C:";
    for (const fs::path& component : path_.relative_path()) {
      area_ += '\\';
      area_ += tolv::UpperCaseAscii(component.string());
    }
    area_ += "\\";
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  const std::string& area() const { return area_; }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  fs::path path_;
  std::string area_;
  std::vector<std::string> entries_;
};

const Folder& FolderOf(int files) {
  static std::map<int, std::unique_ptr<Folder>> folders;
  auto& folder = folders[files];
  if (!folder) folder = std::make_unique<Folder>(files);
  return *folder;
}

// Reads the listing once, as the update pass or the NOFILE matches of the area do.
void ReadListing(tolv::DirectorySearch& search, const Folder& folder) {
  if (search.FindFirst(folder.area(), "*.*") != tolv::kFound)
    throw std::runtime_error("the folder lists no file");
}

void CountPerLookup(benchmark::State& state, double lookups) {
  state.counters["per_lookup"] =
      benchmark::Counter(lookups, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<std::int64_t>(lookups));
}

// One FILES.BBS entry looked up, as the scan pass does it: FindFirst of the plain name,
// then its size and date. After the first round the sizes and dates are known.
void BM_LookupByName(benchmark::State& state) {
  const Folder& folder = FolderOf(static_cast<int>(state.range(0)));
  tolv::DirectoryCache cache;
  tolv::DirectorySearch search(cache);
  ReadListing(search, folder);
  const auto& entries = folder.entries();
  std::size_t next = 0;
  for (auto _ : state) {
    if (search.FindFirst(folder.area(), entries[next]) != tolv::kFound)
      state.SkipWithError("an entry was not found");
    benchmark::DoNotOptimize(search.EntrySize());
    benchmark::DoNotOptimize(search.EntryDate());
    if (++next == entries.size()) next = 0;
  }
  CountPerLookup(state, static_cast<double>(state.iterations()));
}

// Every entry of the folder looked up once on a listing just read: each file's size
// and date are read from the file system here, as in a real scan pass. Only the
// lookups are timed, not the reading of the listing.
void BM_ScanPassLookups(benchmark::State& state) {
  const Folder& folder = FolderOf(static_cast<int>(state.range(0)));
  tolv::DirectoryCache cache;
  tolv::DirectorySearch search(cache);
  std::string host = cache.ResolveDirectory(folder.area()).hostPath;
  for (auto _ : state) {
    cache.Forget(host);
    ReadListing(search, folder);
    auto start = std::chrono::steady_clock::now();
    for (const std::string& entry : folder.entries()) {
      if (search.FindFirst(folder.area(), entry) != tolv::kFound)
        state.SkipWithError("an entry was not found");
      benchmark::DoNotOptimize(search.EntrySize());
      benchmark::DoNotOptimize(search.EntryDate());
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  CountPerLookup(state, static_cast<double>(state.iterations() * folder.entries().size()));
}

// The whole folder walked by FindFirst("*.*") and FindNext, names only, as the update
// pass lists it. The listing is kept between walks.
void BM_ListWholeFolder(benchmark::State& state) {
  const Folder& folder = FolderOf(static_cast<int>(state.range(0)));
  tolv::DirectoryCache cache;
  tolv::DirectorySearch search(cache);
  ReadListing(search, folder);
  std::size_t found = 0;
  for (auto _ : state) {
    for (int result = search.FindFirst(folder.area(), "*.*"); result == tolv::kFound;
         result = search.FindNext()) {
      benchmark::DoNotOptimize(search.EntryName());
      ++found;
    }
  }
  if (found != static_cast<std::size_t>(state.iterations()) * folder.entries().size())
    state.SkipWithError("the walk missed files");
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(found), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<std::int64_t>(found));
}

// Reading the folder afresh: what the first search of an area, and every search after
// TOLV wrote into the folder, costs.
void BM_ReadListing(benchmark::State& state) {
  const Folder& folder = FolderOf(static_cast<int>(state.range(0)));
  tolv::DirectoryCache cache;
  tolv::DirectorySearch search(cache);
  std::string host = cache.ResolveDirectory(folder.area()).hostPath;
  for (auto _ : state) {
    cache.Forget(host);
    ReadListing(search, folder);
  }
  state.counters["per_file"] =
      benchmark::Counter(static_cast<double>(state.iterations() * folder.entries().size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LookupByName)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ScanPassLookups)->Arg(10)->Arg(1000)->Arg(10000)->UseManualTime();
BENCHMARK(BM_ListWholeFolder)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReadListing)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
