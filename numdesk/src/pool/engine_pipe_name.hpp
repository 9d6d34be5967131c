#pragma once
// The names of the engines' sockets. They live in the user's private runtime folder; when that
// cannot be used (another user made /tmp/numerel-<uid> first, say), the desktop makes a private
// folder of its own under the temporary folder, removed when the program ends, and names the
// sockets there by their full paths, which the engine takes as they are.
#include <string>

namespace numdesk {

// "\\.\pipe\<name>", or the full path of `name` in the desktop's own folder. Throws
// std::runtime_error, saying why, when neither folder can be had.
std::string EnginePipeName(const std::string& name);

}  // namespace numdesk
