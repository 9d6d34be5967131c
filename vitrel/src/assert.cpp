#include "vitrel/assert.hpp"

#include <csignal>
#include <cstdio>

namespace Cos {

void assert_failed(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed in %s, line %d:\n", file, line);
  std::fflush(stderr);
  std::fprintf(stderr, "%s\n", expression);
  std::fflush(stderr);
  // A SIGTRAP ignored since a parent's exec would let the program run on past a broken
  // invariant; the default action stops it. A debugger sees the trap before any disposition.
  struct sigaction current {};
  if (sigaction(SIGTRAP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
    std::signal(SIGTRAP, SIG_DFL);
  std::raise(SIGTRAP);
}

}  // namespace Cos
