#pragma once
// Runs a checking tool (python3 with fontTools, fc-scan, ImageMagick) without a shell.
#include <string>
#include <vector>

namespace ttc_explode::testing {

struct ToolRun {
  int exit_status = -1;  // -1 when the tool could not be started or did not exit normally
  std::string output;    // standard output and standard error, as printed
};

// `arguments` starts with the program, which is looked up on the search path.
ToolRun run_tool(const std::vector<std::string>& arguments);

}  // namespace ttc_explode::testing
