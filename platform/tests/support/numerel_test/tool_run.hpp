#pragma once
// Test support: runs a checking tool (qpdf, pdftotext, python3 ...) without a shell, with no
// input, and keeps what it printed on standard output and standard error apart.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "numerel_test/temp_dir.hpp"

extern char** environ;

namespace numerel_test {

struct ToolOutput {
  int exit_status = -1;  // -1 when the tool could not be started or did not exit normally
  std::string out;
  std::string err;
};

// `arguments` starts with the program, which is looked up on the search path.
inline ToolOutput run_tool_capturing(const std::vector<std::string>& arguments) {
  ToolOutput result;
  TempDir folder;
  const auto out_path = (folder.path() / "out").string();
  const auto err_path = (folder.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace numerel_test
