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
using platform::temporary_folder;

// Tries the names that `draw_name` gives, up to 16, until one is free.
inline std::expected<FreshFile, platform::IoError> create_fresh_file(
    const std::function<std::filesystem::path()>& draw_name) {
  return platform::create_fresh_file(draw_name, 16);
}

}  // namespace numerengine::magick
