#pragma once
// The rename line that a save which renamed the file writes right after the end-of-revision
// marker: "% File Renamed: " and the old file name up to a line feed.
#include <cstdint>
#include <expected>
#include <string>

#include "cos/read_write_seek.hpp"
#include "platform/io_error.hpp"

namespace numerengine::server {

inline constexpr std::string_view kRenameLinePrefix = "% File Renamed: ";
// One read of this many bytes after the marker is all that is looked at.
inline constexpr std::size_t kRenameLineWindow = 8192;

// The name bytes of the rename line after the marker at `marker_offset`, without the line feed
// (or up to the end of the window when there is none); empty when no rename line follows.
std::expected<std::string, platform::IoError> read_renamed_name(quirepdf::cos::ReadWriteSeek& file,
                                                                std::uint64_t marker_offset);

}  // namespace numerengine::server
