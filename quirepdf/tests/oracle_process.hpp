#pragma once
// Runs a checking tool (qpdf, python3) without a shell and collects what it prints.
#include <string>
#include <vector>

namespace quirepdf::testing {

struct ToolRun {
  int exit_status = -1;  // -1 when the tool could not be started or did not exit normally
  std::string output;    // standard output
  std::string errors;    // standard error, kept only by run_tool_capturing_errors
};

// `arguments` starts with the program, which is looked up on the search path. Standard error
// goes to the test's own.
ToolRun run_tool(const std::vector<std::string>& arguments);

// As run_tool, but keeps standard error too, for checks that a tool printed no warning.
ToolRun run_tool_capturing_errors(const std::vector<std::string>& arguments);

}  // namespace quirepdf::testing
