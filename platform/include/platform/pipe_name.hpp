#pragma once
// Where a pipe name of the Windows form lives on Linux: a socket in the user's private
// runtime folder. Any other name is a socket path already.
#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/io_error.hpp"

namespace platform {

// The Windows form of a pipe name ("\\.\pipe\" in any case); the rest names the socket.
inline constexpr std::string_view kPipeNamePrefix = R"(\\.\pipe\)";

// Whether `folder` is a real folder (not a link) of this user that no one else may enter; the
// error says what it is instead.
std::expected<void, IoError> check_private_folder(const std::filesystem::path& folder);

// The user's private folder for sockets: `$XDG_RUNTIME_DIR/numerel` (an absolute
// XDG_RUNTIME_DIR only), else `/tmp/numerel-<uid>`. Created with mode 0700 when missing; an
// existing one must be a real folder (not a link) of this user that no one else may enter.
std::expected<std::filesystem::path, IoError> private_runtime_folder();

// "\\.\pipe\NAME" gives `<runtime folder>/NAME`, creating the folder; NAME must be one plain
// file name (not empty, ".", "..", nor holding "/" or NUL). Any other text is used as given.
std::expected<std::filesystem::path, IoError> socket_path_of_pipe_name(std::string_view pipe_name);

}  // namespace platform
