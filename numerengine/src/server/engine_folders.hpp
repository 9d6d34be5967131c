#pragma once
// The engine's own folders in the user's data folder: `$XDG_DATA_HOME` (an absolute one only,
// else `$HOME/.local/share`) / TallowmereSoftware / Numerel, with "undo", "fonts", "stamping" and
// "journals" in it.
// Folders that are missing are created with mode 0700.
#include <filesystem>

#include "platform/error_chain.hpp"

namespace numerengine::server {

// The data folder itself, without creating anything. Fails when neither variable gives an
// absolute path.
platform::Result<std::filesystem::path> engine_data_dir();

// The undo folder: backups of stamped images.
platform::Result<std::filesystem::path> find_undo_dir();
// The fonts folder: single fonts split out of TrueType collections.
platform::Result<std::filesystem::path> find_fonts_dir();
// The journals of PDF updates being appended, made when first needed.
platform::Result<std::filesystem::path> journal_dir();
// The notes of stamped images' copies that wait for their save; made when first needed.
platform::Result<std::filesystem::path> find_stamping_dir();
// The same folder, without creating it.
platform::Result<std::filesystem::path> stamping_dir();
// ImageMagick's working folders: what it writes and its pixel caches, where nobody else can
// reach them.
platform::Result<std::filesystem::path> find_work_dir();

}  // namespace numerengine::server
