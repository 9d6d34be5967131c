#pragma once
// The engine's fatal stop, for failures that no response can carry: the message goes to
// standard error and the process ends at once with exit code 101, running nothing else.
#include <string_view>

namespace numerengine::server {

inline constexpr int kFatalExitCode = 101;

[[noreturn]] void stop_engine(std::string_view message);

}  // namespace numerengine::server
