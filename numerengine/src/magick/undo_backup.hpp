#pragma once
// The backup of an image before its stamp: a file in the undo folder named after the image.
#include <filesystem>
#include <string>

#include "platform/error_chain.hpp"

namespace numerengine::magick {

// Links or copies the image into the undo folder (created when missing) as "{stem}-{ten random
// characters}.{extension}" and returns that file name; a name that is taken is drawn afresh.
// An undo folder that cannot be found fails with Error Internal.
platform::Result<std::string> backup_to_undo_dir(const std::filesystem::path& image);

}  // namespace numerengine::magick
