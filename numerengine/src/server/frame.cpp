#include "server/frame.hpp"

#include <cstdint>
#include <variant>

#include <fmt/format.h>

#include "platform/frame.hpp"
#include "platform/overloaded.hpp"

namespace numerengine::server {

std::string FrameTooLong::text() const {
  return fmt::format("a request frame of {} bytes is longer than the limit of {} bytes", length,
                     kMaxFrameLength);
}

std::string FrameTooLong::debug() const {
  return fmt::format("FrameTooLong {{ length: {} }}", length);
}

platform::Result<std::vector<std::uint8_t>> read_frame(platform::LocalStream& stream) {
  auto frame = platform::read_frame(stream, kMaxFrameLength);
  if (frame) return std::move(*frame);
  return std::visit(
      platform::Overloaded{
          [](const platform::FrameTooLong& too_long) -> platform::Result<std::vector<std::uint8_t>> {
            return platform::fail(FrameTooLong{too_long.length});
          },
          [](platform::FrameCutShort& cut) -> platform::Result<std::vector<std::uint8_t>> {
            if (!cut.length)
              return platform::fail(std::move(cut.error), "failed to read the length of a request");
            return platform::fail(std::move(cut.error),
                                  fmt::format("failed to read a request of {} bytes", *cut.length));
          },
      },
      frame.error());
}

platform::Result<void> write_frame(platform::LocalStream& stream, std::string_view message) {
  auto frame = platform::frame_of(message);
  if (!frame) return platform::fail(std::move(frame.error()), "failed to frame a response");
  if (auto written = stream.write_all(*frame); !written)
    return platform::fail(std::move(written.error()), "failed to write a response");
  return {};
}

}  // namespace numerengine::server
