#pragma once
// The undo record of a stamped image: the comment "NumerelUndo:" and the backup's file name,
// as identify prints the comments of an image's frames.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace numerengine::magick {

struct UndoRecord {
  std::string backup_name;  // in the undo folder
  std::string old_name;     // the image's file name before the stamp
};

// The record of a comment that is the record alone (the first frame's comment, as a stamp
// writes it), taken whole, since the names in it may hold line breaks; else that of the first
// line that names a backup: "NumerelUndo:", then the old stem, a
// hyphen, the random part (no dot) and the old extension, if any. Nothing when no line does.
// The names are bytes, as file names are, and need not be UTF-8. Names that are not one plain
// file name (such as "..", or anything with "/" or NUL) are InvalidData: the comment is outside
// input, and the names may only ever point into the undo folder and the image's own folder.
std::expected<std::optional<UndoRecord>, platform::IoError> find_undo_record(
    std::string_view comments);

}  // namespace numerengine::magick
