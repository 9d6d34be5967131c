#pragma once
// Backups and restores share the bytes of their source when they can.
#include <expected>
#include <filesystem>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace numerengine::magick {

// Makes `destination` a hard link to the file that `source` names (a symbolic link is
// followed), or, when that fails, a copy of it with its permission bits, synced to the disk.
// The link's failure is dropped. Never replaces a file: an existing destination fails with
// AlreadyExists. A copy that fails half-way is removed.
std::expected<void, platform::IoError> link_or_copy_file(const std::filesystem::path& source,
                                                         const std::filesystem::path& destination);
// The same from a file already open (`shown` names it in the log): the destination is the
// very file that was opened, whatever its name names by now.
std::expected<void, platform::IoError> link_or_copy_file(const platform::File& source,
                                                         std::string_view shown,
                                                         const std::filesystem::path& destination);

}  // namespace numerengine::magick
