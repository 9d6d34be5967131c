#pragma once
#include "numerel_test/temp_dir.hpp"

namespace quirepdf::testing {
using numerel_test::read_file;
using numerel_test::TempDir;
}  // namespace quirepdf::testing
