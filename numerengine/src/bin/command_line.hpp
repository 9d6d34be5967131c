#pragma once
// The engine's command line: run-server, count-pages and connect-to-server, each with one
// positional argument. Without a command the program does nothing.
#include <cstddef>

namespace numerengine {

// Parses the arguments, runs the command and returns the exit code: 0 on success, 1 after
// printing "Error: " and the error on standard error, or the parser's own code for a command
// line it refuses. Each request, and the count of the command line, may take `memory_ceiling`
// bytes of memory (platform/request_memory.hpp).
int run_command_line(int argc, char** argv, std::size_t memory_ceiling);

}  // namespace numerengine
