#include "server/frame.hpp"

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "platform/frame.hpp"

namespace numerengine::server {

std::string FrameTooLong::text() const {
  return fmt::format("a request frame of {} bytes is longer than the limit of {} bytes", length,
                     kMaxFrameLength);
}

std::string FrameTooLong::debug() const {
  return fmt::format("FrameTooLong {{ length: {} }}", length);
}

platform::Result<std::vector<std::uint8_t>> read_frame(platform::LocalStream& stream) {
  std::array<std::uint8_t, platform::kFrameHeaderSize> header{};
  if (auto read = stream.read_exact(header); !read)
    return platform::fail(std::move(read.error()), "failed to read the length of a request");
  const std::uint32_t length = platform::frame_length(header);
  if (length > kMaxFrameLength) return platform::fail(FrameTooLong{length});
  std::vector<std::uint8_t> message(length);
  if (auto read = stream.read_exact(message); !read)
    return platform::fail(std::move(read.error()),
                          fmt::format("failed to read a request of {} bytes", length));
  return message;
}

platform::Result<void> write_frame(platform::LocalStream& stream, std::string_view message) {
  auto frame = platform::frame_of(message);
  if (!frame) return platform::fail(std::move(frame.error()), "failed to frame a response");
  if (auto written = stream.write_all(*frame); !written)
    return platform::fail(std::move(written.error()), "failed to write a response");
  return {};
}

}  // namespace numerengine::server
