#pragma once
// Undoing the stamp of a JPEG or TIFF file: the image comment names its backup in the undo
// folder, and the backup's name gives back the image's name before the stamp.
#include <filesystem>

#include "server/handler_result.hpp"
#include "server/numerel.pb.h"

namespace numerengine::magick {

// Restores the image from its backup. When the backup's name gives another name than the
// image's, the image is restored under that name, the stamped file is removed and
// new_file_path names the restored file; a file of that name that is not the image is never
// replaced. An image reached through a symbolic link is restored where its file is (the link
// stays a link); one whose old name differs is refused (BadRequest). Errors: NoUndoHistory
// when no comment names a backup, Corrupt when the name is not one plain file name, Internal
// when the undo folder cannot be found, UnknownFileFormat when identify fails on the image,
// and the I/O failures (a missing backup is NotFound).
server::HandlerResult<numerel::UndoResponse> undo_image(const std::filesystem::path& image);

}  // namespace numerengine::magick
