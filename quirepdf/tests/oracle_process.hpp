#pragma once
// Runs a checking tool (qpdf, python3) without a shell and collects what it prints.
#include <string>
#include <vector>

namespace quirepdf::testing {

struct ToolRun {
  int exit_status = -1;  // -1 when the tool could not be started or did not exit normally
  std::string output;    // standard output; standard error goes to the test's own
};

// `arguments` starts with the program, which is looked up on the search path.
ToolRun run_tool(const std::vector<std::string>& arguments);

}  // namespace quirepdf::testing
