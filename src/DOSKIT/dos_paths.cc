/*
 * Checks and splits DOS path text without asking the file system. A drive is an ASCII letter
 * followed by a colon; the byte check passes over it, SplitDosPath drops it, and DirectoryPart can
 * return it as the directory.
 */
#include "DOSKIT/dos_paths.h"

#include "base/failure.h"

namespace tolv {
namespace {

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

bool IsAcceptableFileName(std::string_view name) {
  return !name.empty() && RefusedByteAt(name) == std::string_view::npos;
}

std::size_t RefusedByteAt(std::string_view name) {
  // Starting past the drive accepts its colon but no later one: "C:A:B" gives position 3.
  std::size_t start = HasDrive(name) ? 2 : 0;
  for (std::size_t i = start; i < name.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte < 32) return i;
    if (std::string_view("\"+,;<=>[]|*?:").find(static_cast<char>(byte)) != std::string_view::npos)
      return i;
  }
  return std::string_view::npos;
}

DosPath SplitDosPath(std::string_view path) {
  DosPath split;
  if (HasDrive(path)) path.remove_prefix(2);
  split.absolute = !path.empty() && IsPathSeparator(path.front());
  std::string component;
  for (char c : path) {
    if (IsPathSeparator(c)) {
      if (!component.empty()) split.components.push_back(std::move(component));
      // A moved-from string has no promised content, so it is emptied before the next component is
      // gathered.
      component.clear();
    } else {
      component.push_back(c);
    }
  }
  if (!component.empty()) split.components.push_back(std::move(component));
  return split;
}

std::string_view DirectoryPart(std::string_view path) {
  if (path.empty()) Fail(FailureNumber::kIllegalFunctionCall);
  // Without its final byte "UP\" has no separator left and gives nothing. The result is a view
  // into the caller's text.
  std::string_view rest = path.substr(0, path.size() - 1);
  for (std::size_t end = rest.size(); end > 0; --end)
    if (IsPathSeparator(rest[end - 1])) return path.substr(0, end);
  // Linux has no drives, but "C:X.ZIP" still names X.ZIP in the drive's directory.
  if (HasDrive(rest) && !IsPathSeparator(path.back())) return path.substr(0, 2);
  return {};
}

}  // namespace tolv
