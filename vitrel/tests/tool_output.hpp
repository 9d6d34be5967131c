#pragma once
// The shared test support's tool runner and temporary folder, under this library's test names.
#include "numerel_test/temp_dir.hpp"
#include "numerel_test/tool_run.hpp"

namespace Cos::testing_support {

inline numerel_test::ToolOutput run_tool(const std::vector<std::string>& arguments) {
  return numerel_test::run_tool_capturing(arguments);
}
using TempFolder = numerel_test::TempDir;

}  // namespace Cos::testing_support
