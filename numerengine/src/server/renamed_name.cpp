/*
 * Reads the old file name from a rename line written just after an end-of-revision marker, using a
 * single window read.
 */
#include "server/renamed_name.hpp"

#include <string_view>

#include "server/end_of_revision_marker.hpp"

namespace numerengine::server {

std::expected<std::string, platform::IoError> read_renamed_name(quirepdf::cos::ReadWriteSeek& file,
                                                                std::uint64_t marker_offset) {
  if (auto moved = file.seek_to(marker_offset + kEndOfRevisionMarker.size()); !moved)
    return std::unexpected(std::move(moved.error()));
  std::string window(kRenameLineWindow, '\0');
  auto count = file.read(window);
  if (!count) return std::unexpected(std::move(count.error()));
  const std::string_view read(window.data(), *count);
  // A window that does not begin with the prefix has no rename line, which is an empty name, not
  // an error.
  if (!read.starts_with(kRenameLinePrefix)) return std::string();
  std::string_view name = read.substr(kRenameLinePrefix.size());
  // With no line feed in the window, find gives npos and the name runs to the end of what was
  // read.
  name = name.substr(0, name.find('\n'));
  return std::string(name);
}

}  // namespace numerengine::server
