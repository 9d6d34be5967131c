/*
 * Judges an engine reply from buffered bytes. The header's length is read first. Once the body is
 * whole it is parsed, then dropped from the buffer with its header, so any following bytes start
 * the next reply.
 */
#include "pool/reply_reader.hpp"

#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "platform/frame.hpp"
#include "pool/engine_connection.hpp"

namespace numdesk {
namespace {

std::uint32_t LengthOf(const std::string& inbox) {
  return platform::frame_length(std::span<const std::uint8_t, platform::kFrameHeaderSize>(
      reinterpret_cast<const std::uint8_t*>(inbox.data()), platform::kFrameHeaderSize));
}

}  // namespace

std::size_t ReplyReader::Missing() const {
  if (inbox_.size() < platform::kFrameHeaderSize) return platform::kFrameHeaderSize - inbox_.size();
  // With a 4-byte header, length 10 and 6 bytes held, 4 + 10 - 6 = 8 bytes are missing.
  return platform::kFrameHeaderSize + LengthOf(inbox_) - inbox_.size();
}

std::expected<std::optional<numerel::ResponseWrapper>, IoException> ReplyReader::Take() {
  if (inbox_.size() < platform::kFrameHeaderSize) return std::nullopt;
  const std::uint32_t length = LengthOf(inbox_);
  // The limit is checked as soon as the header is in, so an oversized length fails without waiting
  // for its body.
  if (length > kMaxReplyLength)
    return std::unexpected(IoException(
        fmt::format("The engine's reply of {} bytes is longer than the limit of {} bytes.", length,
                    kMaxReplyLength),
        0));
  if (inbox_.size() < platform::kFrameHeaderSize + length) return std::nullopt;
  numerel::ResponseWrapper reply;
  const bool parsed =
      reply.ParseFromArray(inbox_.data() + platform::kFrameHeaderSize, static_cast<int>(length));
  // The frame is removed even when parsing fails, so the same bad bytes are never judged twice.
  inbox_.erase(0, platform::kFrameHeaderSize + length);
  if (!parsed)
    return std::unexpected(IoException("The engine's reply is not a valid response.", 0));
  return reply;
}

IoException ReplyCutShort() {
  return IoException("The engine closed its pipe before it replied.", 0);
}

}  // namespace numdesk
