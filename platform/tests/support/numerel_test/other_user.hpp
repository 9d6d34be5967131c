#pragma once
// Test support: a second user for tests that need file permissions or peer checks to apply.
// Tests run as root, which no permission stops, so they act as "nobody" in a child process.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace numerel_test {

struct User {
  uid_t uid;
  gid_t gid;
};

// The user "nobody" when this process may become it (it runs as root), else nullopt.
inline std::optional<User> other_user() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr) return std::nullopt;
  return User{entry->pw_uid, entry->pw_gid};
}

// Runs `body` in a child process as an unprivileged user, so that file permissions apply;
// returns its exit code, or nullopt when the test cannot become another user. `folder` and
// everything in it become that user's first, as their own files would be. The body must not
// use test assertions: it reports through its exit code.
inline std::optional<int> as_other_user(const std::filesystem::path& folder,
                                        int (*body)(const char*), const char* argument) {
  std::optional<User> user;
  if (::geteuid() == 0) {
    user = other_user();
    if (!user) return std::nullopt;
    if (::lchown(folder.c_str(), user->uid, user->gid) != 0) return std::nullopt;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (::lchown(entry.path().c_str(), user->uid, user->gid) != 0) return std::nullopt;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (user &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
      ::_exit(125);
    ::_exit(body(argument));
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace numerel_test
