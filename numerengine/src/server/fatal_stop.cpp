/*
 * Writes a fatal message to standard error and ends the process with kFatalExitCode, skipping exit
 * handlers.
 */
#include "server/fatal_stop.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace numerengine::server {

void stop_engine(std::string_view message) {
  std::fflush(stdout);  // keep the log lines written so far
  std::string text(message);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    // Loops over partial writes and retries after EINTR; any other failure just stops writing,
    // since the exit follows anyway.
    const ssize_t count = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(count));
  }
  std::_Exit(kFatalExitCode);
}

}  // namespace numerengine::server
