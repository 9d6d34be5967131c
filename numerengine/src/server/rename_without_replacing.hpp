#pragma once
// Renaming that never replaces another file: an existing target is an error and both files stay
// as they were.
#include <expected>
#include <filesystem>

#include "platform/io_error.hpp"

namespace numerengine::server {

// renameat2 with RENAME_NOREPLACE; on a file system without it, a hard link followed by the
// removal of the old name. A taken target gives AlreadyExists.
std::expected<void, platform::IoError> rename_without_replacing(const std::filesystem::path& from,
                                                                const std::filesystem::path& to);

}  // namespace numerengine::server
