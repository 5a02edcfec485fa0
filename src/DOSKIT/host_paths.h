// Paths of the host (Linux) file system, once a DOS path has been resolved to one.
#pragma once

#include <string>
#include <string_view>

namespace tolv {

/// The directory and the name joined with one "/".
std::string JoinPath(std::string_view directory, std::string_view name);

/// The directory that holds the path: "/a/b" gives "/a", "/a" and "/" give "/".
std::string ParentDirectory(std::string_view path);

/// The last component of the path: "/a/b" gives "b".
std::string_view LastComponent(std::string_view path);

/// The absolute path without symbolic links, "." or ".."; the path itself when it
/// names nothing.
std::string RealPath(const std::string& path);

/// The absolute path of the current directory.
std::string CurrentDirectory();

}  // namespace tolv
