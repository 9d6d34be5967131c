#pragma once
// Undo's way round a file that cannot be cut in place (opened read-only, or truncation
// refused): its first bytes are copied into a new file that then takes its place.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "cos/read_write_seek.hpp"
#include "platform/io_error.hpp"

namespace numerengine::server {

// Copies the first `length` bytes of `stamped` (open at `path`) into a new file with the same
// permission bits, created with O_EXCL so that no existing file is ever truncated. With a
// `target` the copy is made there and the stamped file is removed; without one the copy is
// made under a fresh name in the same folder, synced, and renamed over the stamped file (the
// document replaced by its own rewritten copy). Any failure removes the new file again and
// leaves the stamped file as it was. `stamped` stays open, so that a lock on it lasts until
// the copy has taken its place.
std::expected<void, platform::IoError> restore_prefix_by_copy(
    quirepdf::cos::FileReadWriteSeek& stamped, const std::filesystem::path& path,
    std::uint64_t length, const std::optional<std::filesystem::path>& target);

}  // namespace numerengine::server
