// What "/D" costs per upload, and where: libarchive reading the member in the run's own
// process, a child process that does nothing, and the read as "/U" makes it, apart in
// a child. The difference between the first and the last is the price of containment.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "DOSKIT/child_process.h"
#include "support/archive_writer.h"
#include "textio/archive_member.h"

namespace {

namespace fs = std::filesystem;
using tolv::testing::ArchiveFormat;

// A ZIP upload as boards get them: a FILE_ID.DIZ of five lines between other members.
class Upload {
 public:
  Upload() {
    std::string pattern = (fs::temp_directory_path() / "tolv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = (folder_ / "GAME.ZIP").string();
    std::string diz;
    for (int line = 1; line <= 5; ++line)
      diz += "GAME line " + std::to_string(line) + ": a fine game for the board\r\n";
    std::ofstream(path_, std::ios::binary) << tolv::testing::MakeArchive(
        ArchiveFormat::kZipDeflate, {{"README.TXT", std::string(320, 'r')},
                                     {"FILE_ID.DIZ", diz},
                                     {"GAME.EXE", std::string(16384, 'x')}});
  }
  ~Upload() { fs::remove_all(folder_); }
  const std::string& path() const { return path_; }

 private:
  fs::path folder_;
  std::string path_;
};

void ReadInProcess(benchmark::State& state) {
  Upload upload;
  for (auto _ : state) benchmark::DoNotOptimize(tolv::ReadDescriptionMember(upload.path()));
}
BENCHMARK(ReadInProcess)->Unit(benchmark::kMicrosecond);

void EmptyChild(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(tolv::RunInChildProcess([] { return std::string(); }));
}
BENCHMARK(EmptyChild)->Unit(benchmark::kMicrosecond);

void ReadApart(benchmark::State& state) {
  Upload upload;
  for (auto _ : state) benchmark::DoNotOptimize(tolv::ReadDescriptionMemberApart(upload.path()));
}
BENCHMARK(ReadApart)->Unit(benchmark::kMicrosecond);

}  // namespace
