/*
 * Writes the message and a line feed to standard error, then aborts the process.
 */
#include "stop_program.hpp"

#include <cstdio>
#include <cstdlib>

namespace quirepdf {

void stop_program(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace quirepdf
