#pragma once
// The name a stamped file had before its save renamed it, as the file itself records it (in the
// rename line after the end-of-revision marker, or in the private data). The file is outside
// input: the name must be one plain file name, so that undo never reaches beyond the file's own
// folder, and giving it back never replaces another file.
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/io_error.hpp"

namespace numerengine::server {

// The recorded bytes as UTF-8 (invalid sequences replaced by U+FFFD), refused with InvalidData
// when they are empty, ".", "..", or hold a "/" or a NUL.
std::expected<std::filesystem::path, platform::IoError> plain_file_name(std::string_view recorded);

// Where the open document (`document_fd`, at `document`) goes back to: its folder joined with the
// recorded name. Nothing when that name already is the document itself; AlreadyExists when
// another file (or link) holds it; the recorded name's refusal or the look-up's failure else.
std::expected<std::optional<std::filesystem::path>, platform::IoError> rename_target(
    const std::filesystem::path& document, int document_fd, std::string_view recorded);

}  // namespace numerengine::server
