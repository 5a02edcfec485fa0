/*
 * Lets tests started by root do part of their work as an ordinary user. The change happens in a
 * forked child, since a process that has given up root cannot take it back. UnprivilegedUser picks
 * the user and tries the change once through RunAsUser.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolv::testing {

std::optional<User> UnprivilegedUser(std::string& why) {
  if (::geteuid() != 0) return User{::geteuid(), ::getegid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) {
    why = "running as root, and there is no user \"nobody\" to run as";
    return std::nullopt;
  }
  User user{nobody->pw_uid, nobody->pw_gid};
  // A trial: a system that forbids the change (a container without CAP_SETUID) says so.
  if (RunAsUser(user, [] { return 0; }) != 0) {
    why = "running as root, and the system does not let the test become \"nobody\"";
    return std::nullopt;
  }
  return user;
}

bool BecomeUser(const User& user) {
  if (::geteuid() == user.uid && ::getegid() == user.gid) return true;
  // The order matters: after setuid the process may no longer change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

void GiveTree(const std::filesystem::path& root, const User& user) {
  if (::geteuid() != 0) return;
  [[maybe_unused]] int ignored = ::lchown(root.c_str(), user.uid, user.gid);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    ignored = ::lchown(entry.path().c_str(), user.uid, user.gid);
}

int RunAsUser(const User& user, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  // 125 stands for a failed change, so a body returning 125 is reported as -1 too.
  if (child == 0) _exit(BecomeUser(user) ? body() : 125);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 125 ? -1 : WEXITSTATUS(status);
}

}  // namespace tolv::testing
