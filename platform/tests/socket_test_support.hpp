#pragma once
// Temporary folders, environment settings and a second user for the socket and process tests.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "numerel_test/other_user.hpp"
#include "numerel_test/scoped_env.hpp"
#include "platform/local_socket.hpp"

namespace platform::testing {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string name = (std::filesystem::temp_directory_path() / "numerel-socket-XXXXXX").string();
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Both ends of one connection, and the listener that made it.
struct Pair {
  LocalListener listener;
  LocalStream client;
  LocalStream server;
};

inline Pair connected_pair(const std::filesystem::path& path) {
  auto listener = LocalListener::listen(path);
  EXPECT_TRUE(listener) << listener.error().text();
  auto client = LocalStream::connect(path);
  EXPECT_TRUE(client) << client.error().text();
  auto server = listener->accept();
  EXPECT_TRUE(server) << server.error().text();
  return {std::move(*listener), std::move(*client), std::move(*server)};
}

using numerel_test::other_user;
using numerel_test::ScopedEnv;
using numerel_test::User;

// Starts `body` in a child process running as `user`; its result becomes the exit code. The
// body must not use test assertions: it reports through its exit code.
inline pid_t start_as_user(User user, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
      ::_exit(100);
    ::_exit(body());
  }
  return pid;
}

// The exit code of a child started by start_as_user (-1 when it did not exit).
inline int exit_code_of(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::testing
