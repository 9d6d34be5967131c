#pragma once
#include "numerel_test/tool_run.hpp"
#include "temp_dir.hpp"

namespace quirepdf::testing {
using numerel_test::run_tool_capturing;
using numerel_test::ToolOutput;
}  // namespace quirepdf::testing
