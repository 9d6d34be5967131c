/*
 * Runs a program found on the search path with `posix_spawnp`, giving it the arguments directly
 * without a shell. Its standard output and standard error are both duplicated onto the write end
 * of one pipe. The parent reads the pipe until end of file, then waits for the child.
 * `exit_status` stays -1 if the pipe or the spawn fails, or if the child does not exit normally.
 */
#include "run_tool.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace ttc_explode::testing {

ToolRun run_tool(const std::vector<std::string>& arguments) {
  ToolRun run;
  int ends[2];
  // `O_CLOEXEC` keeps the original pipe ends out of the child; the duplicated standard streams do
  // not carry that flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return run;

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // One pipe for both streams: a warning on standard error shows up in the output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    return run;
  }

  // End of file comes only because the parent has closed its own write end; it arrives once the
  // child's copies are closed.
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(ends[0], buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than taken as the end.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(ends[0]);

  int status = 0;
  // `waitpid` is retried when interrupted, so the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves `exit_status` at -1.
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

}  // namespace ttc_explode::testing
