/*
 * Decodes ASCII85 lazily: read() hands out held bytes and, when none are left, calls
 * decode_more(), which pulls the inner reader one byte at a time and refills the four-byte holding
 * buffer through finish_group() or a 'z'. A failure is kept in failure_, so every later call
 * reports it again.
 */
#include "cos/ascii85_filter.hpp"

#include <fmt/format.h>

#include "cos/byte_text.hpp"
#include "parse_state.hpp"

namespace quirepdf::cos {

void Ascii85Filter::finish_group() {
  const std::size_t count = digit_count_;
  digit_count_ = 0;
  if (count < 2) return;  // a single digit carries no whole byte
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 5; ++i)
    value = value * 85 + (i < count ? digits_[i] : 84);  // wraps: modulo 2^32
  held_at_ = 0;
  held_end_ = count - 1;
  for (std::size_t i = 0; i < held_end_; ++i)
    held_[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

std::expected<void, platform::IoError> Ascii85Filter::decode_more() {
  while (held_at_ == held_end_ && !done_) {
    char byte = 0;
    auto count = inner_->read(std::span<char>(&byte, 1));
    if (!count) return std::unexpected(std::move(count.error()));
    const auto c = static_cast<unsigned char>(byte);
    // The end of input and '~' both flush the partial group, and done_ stops any further reads of
    // the inner reader.
    if (*count == 0 || c == '~') {
      done_ = true;
      finish_group();
    } else if (c == 'z') {
      held_.fill(0);
      held_at_ = 0;
      held_end_ = 4;
    } else if (c >= '!' && c <= 'u') {
      digits_[digit_count_++] = c - '!';
      if (digit_count_ == 5) finish_group();
    } else if (!is_whitespace(c)) {
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::InvalidInput,
                            fmt::format("Invalid character in ASCII85 stream: {} (0x{:02x})",
                                        byte_text(std::string_view(&byte, 1)), c)));
    }
  }
  return {};
}

std::expected<std::size_t, platform::IoError> Ascii85Filter::read(std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size() && !failure_) {
    if (held_at_ == held_end_) {
      if (done_) break;
      if (auto decoded = decode_more(); !decoded) {
        failure_ = std::move(decoded.error());
        break;
      }
      continue;
    }
    buffer[filled++] = held_[held_at_++];
  }
  // Bytes decoded before a failure are returned first; the kept error comes on the next call.
  if (filled == 0 && failure_) return std::unexpected(*failure_);
  return filled;
}

}  // namespace quirepdf::cos
