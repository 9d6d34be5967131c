/*
 * Wraps the platform framing with the server's length cap and turns each platform read failure
 * into the server's error chain: a clean end between frames becomes nothing, an oversized length
 * becomes FrameTooLong, and a frame cut short keeps its I/O error with added context.
 */
#include "server/frame.hpp"

#include <cstdint>
#include <variant>

#include <fmt/format.h>

#include "platform/frame.hpp"

namespace numerengine::server {

std::string FrameTooLong::text() const {
  return fmt::format("a request frame of {} bytes is longer than the limit of {} bytes", length,
                     kMaxFrameLength);
}

std::string FrameTooLong::debug() const {
  // The doubled braces print literal braces in fmt.
  return fmt::format("FrameTooLong {{ length: {} }}", length);
}

platform::Result<std::optional<std::vector<std::uint8_t>>> read_frame(
    platform::LocalStream& stream) {
  auto frame = platform::read_frame(stream, kMaxFrameLength);
  if (frame) return std::move(*frame);
  if (std::holds_alternative<platform::StreamEnded>(frame.error())) return std::nullopt;
  if (const auto* too_long = std::get_if<platform::FrameTooLong>(&frame.error()))
    return platform::fail(FrameTooLong{too_long->length});
  auto& cut = std::get<platform::FrameCutShort>(frame.error());
  // With no length, the stream broke inside the 4-byte length prefix; otherwise the body was cut
  // short after its length was read.
  if (!cut.length)
    return platform::fail(std::move(cut.error), "failed to read the length of a request");
  return platform::fail(std::move(cut.error),
                        fmt::format("failed to read a request of {} bytes", *cut.length));
}

platform::Result<void> write_frame(platform::LocalStream& stream, std::string_view message) {
  auto frame = platform::frame_of(message);
  if (!frame) return platform::fail(std::move(frame.error()), "failed to frame a response");
  if (auto written = stream.write_all(*frame); !written)
    return platform::fail(std::move(written.error()), "failed to write a response");
  return {};
}

}  // namespace numerengine::server
