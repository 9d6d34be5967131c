#pragma once
// The stop for a broken invariant of the library, which no caller could handle: the message
// and a line feed go to standard error and the process aborts.
#include <string_view>

namespace quirepdf {

[[noreturn]] void stop_program(std::string_view message);

}  // namespace quirepdf
