// Scratch folders and file helpers for tests that use the real file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolv::testing {

/// A fresh folder under the system's temporary folder, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of a name inside the folder.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

/// The whole file as bytes.
std::string ReadBytes(const std::filesystem::path& file);
/// Creates or replaces the file with exactly these bytes (parent folders created).
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
/// Sets the last-write time from "YYYY-MM-DD hh:mm:ss", taken as UTC.
void SetModified(const std::filesystem::path& file, std::string_view utc);
/// Creates a sparse file of the size (parent folders created).
void MakeSparse(const std::filesystem::path& file, long long size);
/// The names of the temporary files that tolv makes beside the files it replaces
/// (".NAME.tolv-XXXXXX") found in the folder.
std::vector<std::string> Leftovers(const std::filesystem::path& directory);

/// Runs the body with the current directory set to the folder, then goes back.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& folder);
  ~CurrentDirectory();

 private:
  std::filesystem::path saved_;
};

}  // namespace tolv::testing
