#pragma once
#include <filesystem>

#include "numerel_test/tool_run.hpp"
#include "temp_dir.hpp"

namespace quirepdf::testing {
using numerel_test::run_tool_capturing;
using numerel_test::ToolOutput;

// The exit status of qpdf --check on `file`: 0 when it reads the file without a fault.
inline int qpdf_check(const std::filesystem::path& file) {
  return run_tool_capturing({"qpdf", "--check", file.string()}).exit_status;
}
}  // namespace quirepdf::testing
