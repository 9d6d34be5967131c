#pragma once
// Messages on a pipe, the same in both directions: a 4-byte big-endian length N, then N bytes
// of one serialized message. N = 0 is a valid, empty message.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace platform {

inline constexpr std::size_t kFrameHeaderSize = 4;

// The length and the message in one buffer, so that a frame leaves in one write; InvalidInput
// when the message is too long for its length to fit in 4 bytes.
std::expected<std::string, IoError> frame_of(std::string_view message);

// N, from the first 4 bytes of a frame.
std::uint32_t frame_length(std::span<const std::uint8_t, kFrameHeaderSize> header);

}  // namespace platform
