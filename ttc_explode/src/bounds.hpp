#pragma once
// Every count and offset read from a collection is checked against the file's size before it
// is used, so that a damaged or hostile file gives an error instead of a long read or a large
// allocation.
#include <cstdint>
#include <expected>
#include <string_view>

#include <fmt/format.h>

#include "platform/io_error.hpp"
#include "platform/saturate.hpp"

namespace ttc_explode {

// Succeeds when the `length` bytes at `offset` lie before `limit`; else an InvalidData error
// naming `what`.
inline std::expected<void, platform::IoError> require_within(std::uint64_t offset,
                                                             std::uint64_t length,
                                                             std::uint64_t limit,
                                                             std::string_view what) {
  if (platform::saturating_add(offset, length) <= limit) return {};
  return std::unexpected(platform::IoError(
      platform::IoErrorKind::InvalidData,
      fmt::format("{} ({} bytes at offset {}) runs past the end of the file ({} bytes)", what,
                  length, offset, limit)));
}

}  // namespace ttc_explode
