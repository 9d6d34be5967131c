#pragma once
// Names read from files become file names in folders of ours only when they are one plain
// file name: anything that could climb out of the folder or name it is refused.
#include <expected>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace ttc_explode {

// Not empty, not "." or "..", no "/" or NUL, and no longer than a file name may be (255 bytes).
bool is_plain_file_name(std::string_view name);

// The single-font file name for a PostScript name: the name followed by ".ttf"; an InvalidData
// error when the name is not a plain file name or the result would be too long.
std::expected<std::string, platform::IoError> font_file_name(std::string_view postscript_name);

}  // namespace ttc_explode
