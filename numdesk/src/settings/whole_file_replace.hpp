#pragma once
// Settings and document-list files are replaced whole: the new bytes go to a new file in the
// same folder, which takes the old file's place only once it is complete and on the disk. A
// failure leaves the old file as it was and no new file behind.
#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/io_error.hpp"

namespace numdesk {

// A file that `path` names through a symbolic link is replaced where it lies, as writing it in
// place would; a file that may not be written is not replaced. A replaced file keeps its
// permission bits, a new one gets those that the umask leaves of 0666.
std::expected<void, platform::IoError> ReplaceFileWhole(const std::filesystem::path& path,
                                                        std::string_view bytes);

}  // namespace numdesk
