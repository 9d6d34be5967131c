#pragma once
// Settings and document-list files are replaced whole: the new bytes go to a new file in the
// same folder, which takes the old file's place only once it is complete and on the disk. A
// failure leaves the old file as it was and no new file behind.
#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/io_error.hpp"

namespace numdesk {

enum class FileAccess {
  kShared,   // a replaced file keeps its permission bits, a new one gets the umask's of 0666
  kPrivate,  // the owner's bits only: a new file is 0600, a replaced one loses the others'
};

// A file that `path` names through a symbolic link is replaced where it lies, as writing it in
// place would; a file that may not be written is not replaced.
std::expected<void, platform::IoError> ReplaceFileWhole(const std::filesystem::path& path,
                                                        std::string_view bytes,
                                                        FileAccess access = FileAccess::kShared);

}  // namespace numdesk
