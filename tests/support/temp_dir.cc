/*
 * Works on the real file system for tests: it makes and removes scratch folders, reads and writes
 * files whole, sets file times and changes the working directory for a while. A folder that cannot
 * be made or a file that cannot be opened throws, so the test stops at its fixture. Both
 * destructors collect errors in an error_code instead, because a destructor must not throw.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tolv::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolv-test-XXXXXX").string();
  // mkdtemp writes the chosen letters over the six X's, so it needs a writable buffer that ends in
  // a null; path_ is taken from it afterwards.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write permission first, so read-only fixtures can be removed.
  // A symbolic link is left alone: its target may be anything, /dev/null included.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_symlink(ignored)) continue;
    // The bits are added before the increment that descends, so a folder without read permission
    // can still be entered and emptied.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SetModified(const std::filesystem::path& file, std::string_view utc) {
  std::tm parts{};
  if (std::sscanf(std::string(utc).c_str(), "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6)
    throw std::runtime_error("bad time " + std::string(utc));
  // struct tm counts years from 1900 and months from 0: "2026-12-23" gives 126 and 11.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = ::timegm(&parts);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // A symbolic link gets the time itself; its target keeps its own.
  if (::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set the time of " + file.string());
}

void MakeSparse(const std::filesystem::path& file, long long size) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Growing the emptied file with ftruncate writes no data, so a huge size costs hardly any disk
  // space where the file system keeps holes.
  if (fd < 0 || ::ftruncate(fd, size) != 0)
    throw std::runtime_error("cannot make " + file.string());
  ::close(fd);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& folder)
    : saved_(std::filesystem::current_path()) {
  // saved_ is already set here; if this throws, the directory has not changed.
  std::filesystem::current_path(folder);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

std::vector<std::string> Leftovers(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().filename().string().find(".tolv-") != std::string::npos)
      names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace tolv::testing
