#pragma once
// New files of the run logs and label sheets in the temporary folder ($TMPDIR, else /tmp):
// the prefix, a random 32-bit number in lower-case hexadecimal and the extension. The file is
// created at once (mode 0600, never an existing one: a taken name draws another), and removes
// itself unless its owner releases it.
#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace numdesk {

// A name drawn as above, without the file.
std::filesystem::path TempFileName(std::string_view prefix, std::string_view extension);

std::expected<platform::FreshFile, platform::IoError> MakeTempFile(std::string_view prefix,
                                                                   std::string_view extension);

}  // namespace numdesk
