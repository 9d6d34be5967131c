#pragma once
// A folder of this user's own that no other user may look into or change (mode 0700), such as
// the engine's journal folder: files in it can be made and found by name.
#include <expected>
#include <filesystem>
#include <optional>

#include "platform/io_error.hpp"
#include "platform/unique_fd.hpp"

namespace platform {

// Opens the folder at `path`, making it and its missing parents with mode 0700 when `create`
// is set. The folder itself must not be a link and must be this user's; other users' access
// to a folder of ours is taken away. Fails with NotFound when it is missing and not created.
std::expected<UniqueFd, IoError> open_private_folder(const std::filesystem::path& path,
                                                     bool create);

// The user's data folder of both programs, not made: `$XDG_DATA_HOME` (an absolute one only,
// else `$HOME/.local/share`) / TallowmereSoftware / Numerel. Nothing when neither variable
// gives an absolute path.
std::optional<std::filesystem::path> numerel_data_folder();

}  // namespace platform
