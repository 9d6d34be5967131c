#pragma once
// Frames of the pipe protocol, the same in both directions: a 4-byte big-endian length N, then
// N bytes of one serialized message. N = 0 is a valid, empty message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_chain.hpp"
#include "platform/frame.hpp"
#include "platform/local_socket.hpp"

namespace numerengine::server {

// No request comes near this; a longer one is refused before anything is allocated for it.
inline constexpr std::uint32_t kMaxFrameLength = platform::kMaxRequestLength;

// A frame that announced more than kMaxFrameLength bytes.
struct FrameTooLong {
  std::uint32_t length;
  std::string text() const;
  std::string debug() const;
};

// Reads the length, then exactly that many bytes; nothing when the client closed its end
// between requests. Fails with FrameTooLong as root cause when the length is over the cap,
// and with the I/O error when the stream fails or ends inside a frame.
platform::Result<std::optional<std::vector<std::uint8_t>>> read_frame(
    platform::LocalStream& stream);

// Writes the length and the message; the frame has left in full when this returns.
platform::Result<void> write_frame(platform::LocalStream& stream, std::string_view message);

}  // namespace numerengine::server
