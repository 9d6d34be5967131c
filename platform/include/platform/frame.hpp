#pragma once
// Messages on a pipe, the same in both directions: a 4-byte big-endian length N, then N bytes
// of one serialized message. N = 0 is a valid, empty message.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/io_error.hpp"
#include "platform/local_socket.hpp"

namespace platform {

inline constexpr std::size_t kFrameHeaderSize = 4;

// The longest request that an engine reads; no real request comes near it, and clients build
// none longer.
inline constexpr std::uint32_t kMaxRequestLength = 256u << 20;

// The length and the message in one buffer, so that a frame leaves in one write; InvalidInput
// when the message is too long for its length to fit in 4 bytes.
std::expected<std::string, IoError> frame_of(std::string_view message);

// N, from the first 4 bytes of a frame.
std::uint32_t frame_length(std::span<const std::uint8_t, kFrameHeaderSize> header);

// A frame that announced more than the reader's limit; nothing after its length was read.
struct FrameTooLong {
  std::uint32_t length;
};

// The stream failed or ended inside a frame. `length` is the announced length when the body
// was cut short, and empty when the length itself could not be read.
struct FrameCutShort {
  IoError error;
  std::optional<std::uint32_t> length;
};

// The peer closed the stream between frames, before the first byte of a new one: the normal
// end of a conversation, not a damaged frame.
struct StreamEnded {};

using FrameReadError = std::variant<FrameTooLong, FrameCutShort, StreamEnded>;

// Reads the length, then exactly that many bytes; a length over `max_length` is refused before
// anything is allocated for it.
std::expected<std::vector<std::uint8_t>, FrameReadError> read_frame(LocalStream& stream,
                                                                    std::uint32_t max_length);

}  // namespace platform
