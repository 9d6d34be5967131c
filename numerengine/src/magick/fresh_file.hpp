#pragma once
// New files of the engine's own: created empty with mode 0600, never over an existing file,
// drawing another name when one is taken.
#include <expected>
#include <filesystem>
#include <functional>

#include "magick/owned_file.hpp"
#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace numerengine::magick {

using platform::FreshFile;

// Tries the names that `draw_name` gives, up to 16, until one is free.
std::expected<FreshFile, platform::IoError> create_fresh_file(
    const std::function<std::filesystem::path()>& draw_name);

// The system's temporary folder: $TMPDIR when it is set, else /tmp; absolute.
std::filesystem::path temporary_folder();

}  // namespace numerengine::magick
