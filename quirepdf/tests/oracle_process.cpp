/*
 * Starts a program with posix_spawnp, putting its standard output, and optionally its standard
 * error, on pipes. Both pipes are drained until they close, and then the child is waited for. The
 * pipes are made close-on-exec, so the child keeps only the ends duplicated onto its descriptors 1
 * and 2. The parent closes its copies of the write ends right after the spawn; otherwise reading
 * would never reach end of file.
 */
#include "oracle_process.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>

// Passed to posix_spawnp so the child inherits the test's environment.
extern char** environ;

namespace quirepdf::testing {
namespace {

// Reads both pipes until each reaches its end; reading one at a time could stall a tool that
// fills the other.
void collect(int output_pipe, std::string& output, int error_pipe, std::string& errors) {
  // When errors are not captured, error_pipe is -1 and poll skips that entry from the start.
  pollfd ends[2] = {{output_pipe, POLLIN, 0}, {error_pipe, POLLIN, 0}};
  std::string* targets[2] = {&output, &errors};
  char buffer[65536];
  while (ends[0].fd >= 0 || ends[1].fd >= 0) {
    // The timeout of -1 blocks until a pipe is readable or closed.
    if (::poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      const ssize_t count = ::read(ends[i].fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      // A count of 0 is end of file; a read error also ends that pipe, so the loop cannot spin on
      // it.
      if (count <= 0) {
        ::close(ends[i].fd);
        ends[i].fd = -1;  // poll skips negative descriptors
        continue;
      }
      targets[i]->append(buffer, static_cast<std::size_t>(count));
    }
  }
}

ToolRun spawn(const std::vector<std::string>& arguments, bool capture_errors) {
  ToolRun run;
  int output_ends[2];
  int error_ends[2] = {-1, -1};
  // Any failure before the child runs returns a run whose exit_status is still -1.
  if (::pipe2(output_ends, O_CLOEXEC) != 0) return run;
  if (capture_errors && ::pipe2(error_ends, O_CLOEXEC) != 0) {
    ::close(output_ends[0]);
    ::close(output_ends[1]);
    return run;
  }

  std::vector<char*> argv;
  // The spawn interface takes non-const char*; the strings belong to arguments and outlive the
  // call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output_ends[1], STDOUT_FILENO);
  if (capture_errors) posix_spawn_file_actions_adddup2(&actions, error_ends[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output_ends[1]);
  if (capture_errors) ::close(error_ends[1]);
  if (spawned != 0) {
    ::close(output_ends[0]);
    if (capture_errors) ::close(error_ends[0]);
    return run;
  }

  collect(output_ends[0], run.output, error_ends[0], run.errors);

  int status = 0;
  // Retries a wait that a signal interrupted.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves exit_status at -1.
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

}  // namespace

ToolRun run_tool(const std::vector<std::string>& arguments) { return spawn(arguments, false); }

ToolRun run_tool_capturing_errors(const std::vector<std::string>& arguments) {
  return spawn(arguments, true);
}

}  // namespace quirepdf::testing
