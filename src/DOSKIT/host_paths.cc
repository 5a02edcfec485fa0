/*
 * Joins and cuts host path text, and asks the system for resolved paths; a failed system call
 * yields a fallback, the path as passed or ".", and no error.
 */
#include "DOSKIT/host_paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tolv {

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory counts as the root: joined with "b" it gives "/b".
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string ParentDirectory(std::string_view path) {
  auto slash = path.find_last_of('/');
  // A bare name without a slash gives "/" too.
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view LastComponent(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) != nullptr) return buffer;
  return ".";
}

}  // namespace tolv
