#pragma once
// Test support: real local users and groups made for one test and removed after it, for tests
// where one user acts against another's files. Only root can make them; elsewhere `create`
// gives nothing and the test skips.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "numerel_test/tool_run.hpp"

namespace numerel_test {

namespace detail {

// useradd and groupadd refuse while another holds the account files' lock: a few tries.
inline bool run_account_tool(const std::vector<std::string>& arguments) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (run_tool_capturing(arguments).exit_status == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * (attempt + 1)));
  }
  return false;
}

inline std::string unique_account_name(const std::string& role) {
  return "nmt" + role.substr(0, 8) + std::to_string(::getpid());
}

}  // namespace detail

class LocalGroup {
 public:
  static std::optional<LocalGroup> create(const std::string& role) {
    if (::geteuid() != 0) return std::nullopt;
    LocalGroup group(detail::unique_account_name(role));
    if (!detail::run_account_tool({"groupadd", group.name_})) return std::nullopt;
    const ::group* entry = ::getgrnam(group.name_.c_str());
    if (entry == nullptr) return std::nullopt;
    group.gid_ = entry->gr_gid;
    group.made_ = true;
    return group;
  }
  LocalGroup(LocalGroup&& other) noexcept
      : name_(std::move(other.name_)), gid_(other.gid_), made_(std::exchange(other.made_, false)) {}
  LocalGroup& operator=(LocalGroup&&) = delete;
  ~LocalGroup() {
    if (made_) detail::run_account_tool({"groupdel", name_});
  }

  const std::string& name() const { return name_; }
  gid_t gid() const { return gid_; }

 private:
  explicit LocalGroup(std::string name) : name_(std::move(name)) {}
  std::string name_;
  gid_t gid_ = 0;
  bool made_ = false;
};

class LocalUser {
 public:
  // A user without a home, with a group of its own, and also in `group` when one is given.
  static std::optional<LocalUser> create(const std::string& role,
                                         const LocalGroup* group = nullptr) {
    if (::geteuid() != 0) return std::nullopt;
    LocalUser user(detail::unique_account_name(role));
    std::vector<std::string> arguments{"useradd", "-M", "-U", "-s", "/usr/sbin/nologin"};
    if (group != nullptr) {
      arguments.insert(arguments.end(), {"-G", group->name()});
      user.groups_.push_back(group->gid());
    }
    arguments.push_back(user.name_);
    if (!detail::run_account_tool(arguments)) return std::nullopt;
    user.made_ = true;
    const passwd* entry = ::getpwnam(user.name_.c_str());
    if (entry == nullptr) return std::nullopt;
    user.uid_ = entry->pw_uid;
    user.gid_ = entry->pw_gid;
    user.groups_.push_back(user.gid_);
    return user;
  }
  LocalUser(LocalUser&& other) noexcept
      : name_(std::move(other.name_)),
        uid_(other.uid_),
        gid_(other.gid_),
        groups_(std::move(other.groups_)),
        made_(std::exchange(other.made_, false)) {}
  LocalUser& operator=(LocalUser&&) = delete;
  ~LocalUser() {
    if (made_) detail::run_account_tool({"userdel", name_});
  }

  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // Runs `body` in a child process as this user with its groups and returns its exit code;
  // -1 when it ends by a signal or outlives `limit` (then it is killed). The body must not use
  // test assertions: it reports through its exit code.
  int run(const std::function<int()>& body,
          std::chrono::seconds limit = std::chrono::seconds(120)) const {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(groups_.size(), groups_.data()) != 0 || ::setresgid(gid_, gid_, gid_) != 0 ||
          ::setresuid(uid_, uid_, uid_) != 0)
        ::_exit(125);
      ::_exit(body());
    }
    if (child < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (true) {
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (done < 0 && errno != EINTR) return -1;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  explicit LocalUser(std::string name) : name_(std::move(name)) {}
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::vector<gid_t> groups_;
  bool made_ = false;
};

}  // namespace numerel_test
