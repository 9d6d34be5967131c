#pragma once
// The engine's command line: run-server, count-pages and connect-to-server, each with one
// positional argument. Without a command the program does nothing.

namespace numerengine {

// Parses the arguments, runs the command and returns the exit code: 0 on success, 1 after
// printing "Error: " and the error on standard error, or the parser's own code for a command
// line it refuses.
int run_command_line(int argc, char** argv);

}  // namespace numerengine
