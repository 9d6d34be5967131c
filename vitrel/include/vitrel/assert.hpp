#pragma once
// The library's check for programming errors (never for bad input): a failed check names its
// expression, file and line on standard error and stops at a breakpoint trap.

namespace Cos {

// Prints "Assertion failed in FILE, line N:" and the expression, then raises SIGTRAP. With no
// debugger attached the program ends there; a debugger may resume, and the call then returns.
void assert_failed(const char* expression, const char* file, int line);

}  // namespace Cos

// The expression's own text and the real file and line of the check go into the report.
#define VITREL_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::Cos::assert_failed(#condition, __FILE__, __LINE__))
