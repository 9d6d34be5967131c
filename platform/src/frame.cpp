/*
 * Frames messages for a local stream as a four-byte big-endian length followed by the bytes.
 * Frames are read back with the length checked against a limit before the body is allocated.
 */
#include "platform/frame.hpp"

#include <array>
#include <limits>

#include <fmt/format.h>

namespace platform {

std::expected<std::string, IoError> frame_of(std::string_view message) {
  if (message.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(
        IoError(IoErrorKind::InvalidInput,
                fmt::format("a message of {} bytes does not fit in a frame", message.size())));
  const auto length = static_cast<std::uint32_t>(message.size());
  std::string frame;
  frame.reserve(kFrameHeaderSize + message.size());
  // A 300-byte message gets the header bytes 00 00 01 2C.
  for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<char>(length >> shift & 0xFF));
  frame.append(message);
  return frame;
}

std::uint32_t frame_length(std::span<const std::uint8_t, kFrameHeaderSize> header) {
  return std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 |
         std::uint32_t{header[2]} << 8 | std::uint32_t{header[3]};
}

std::expected<std::vector<std::uint8_t>, FrameReadError> read_frame(LocalStream& stream,
                                                                    std::uint32_t max_length) {
  std::array<std::uint8_t, kFrameHeaderSize> header{};
  auto started = stream.read_exact_or_end(header);
  // A header cut short after at least one byte is FrameCutShort with no known length, while a
  // clean close before the first byte is StreamEnded.
  if (!started) return std::unexpected(FrameCutShort{std::move(started.error()), std::nullopt});
  if (!*started) return std::unexpected(StreamEnded{});
  const std::uint32_t length = frame_length(header);
  if (length > max_length) return std::unexpected(FrameTooLong{length});
  std::vector<std::uint8_t> message(length);
  if (auto read = stream.read_exact(message); !read)
    return std::unexpected(FrameCutShort{std::move(read.error()), length});
  return message;
}

}  // namespace platform
