// Runs that must meet the access checks of the operating system, which root passes:
// when the tests run as root, these run as the unprivileged user "nobody".
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tolv::testing {

struct User {
  uid_t uid = 0;
  gid_t gid = 0;
};

/// The user to run as: the test's own when it is not root; "nobody" when it is. Empty,
/// with the reason in `why`, when there is no such user to become.
std::optional<User> UnprivilegedUser(std::string& why);

/// In a child process: becomes the user, without supplementary groups. False when the
/// system refuses. Nothing to do when the process is that user already.
bool BecomeUser(const User& user);

/// Gives the folder and all it holds to the user, so it may read and write there.
void GiveTree(const std::filesystem::path& root, const User& user);

/// Runs the body in a child process as the user and returns its exit status (the
/// body's return value), or -1 when the child could not become the user or died.
int RunAsUser(const User& user, const std::function<int()>& body);

}  // namespace tolv::testing
