#pragma once
#include "numerel_test/temp_dir.hpp"

namespace ttc_explode::testing {
using TempFolder = numerel_test::TempDir;
using numerel_test::folder_entries;
using numerel_test::read_file;
}  // namespace ttc_explode::testing
