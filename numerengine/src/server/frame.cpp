#include "server/frame.hpp"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace numerengine::server {

std::string FrameTooLong::text() const {
  return fmt::format("a request frame of {} bytes is longer than the limit of {} bytes", length,
                     kMaxFrameLength);
}

std::string FrameTooLong::debug() const {
  return fmt::format("FrameTooLong {{ length: {} }}", length);
}

platform::Result<std::vector<std::uint8_t>> read_frame(platform::LocalStream& stream) {
  std::array<std::uint8_t, 4> header{};
  if (auto read = stream.read_exact(header); !read)
    return platform::fail(std::move(read.error()), "failed to read the length of a request");
  const std::uint32_t length = std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 |
                               std::uint32_t{header[2]} << 8 | std::uint32_t{header[3]};
  if (length > kMaxFrameLength) return platform::fail(FrameTooLong{length});
  std::vector<std::uint8_t> message(length);
  if (auto read = stream.read_exact(message); !read)
    return platform::fail(std::move(read.error()),
                          fmt::format("failed to read a request of {} bytes", length));
  return message;
}

platform::Result<void> write_frame(platform::LocalStream& stream, std::string_view message) {
  if (message.size() > UINT32_MAX)
    return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput,
                                            fmt::format("a response of {} bytes does not fit in a frame",
                                                        message.size())));
  const auto length = static_cast<std::uint32_t>(message.size());
  std::string frame;
  frame.reserve(4 + message.size());
  for (int shift : {24, 16, 8, 0}) frame.push_back(static_cast<char>(length >> shift & 0xFF));
  frame.append(message);
  if (auto written = stream.write_all(frame); !written)
    return platform::fail(std::move(written.error()), "failed to write a response");
  return {};
}

}  // namespace numerengine::server
