#pragma once
// The backup of an image before its stamp: a file in the undo folder named after the image.
#include <filesystem>
#include <string>

#include "magick/owned_file.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

struct Backup {
  std::string name;  // the file name in the undo folder
  OwnedFile file;    // released once the stamp that needs it has succeeded
};

// Links or copies the open image (`opened`, found at `image`) into the undo folder (created
// when missing) as "{stem}-{random characters}.{extension}" (added_name); a name that is taken is
// drawn afresh. An undo folder that cannot be found fails with Error Internal.
platform::Result<Backup> backup_to_undo_dir(const std::filesystem::path& image,
                                            const platform::File& opened);

}  // namespace numerengine::magick
