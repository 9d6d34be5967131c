/*
 * Decodes ASCIIHexDecode data by pulling the inner reader one byte at a time. next_digit skips
 * white space and warns on other stray bytes, and read pairs its digits into bytes. ended_ and
 * failure_ stop later reads from going past the end or an error.
 */
#include "cos/hex_filter.hpp"

#include "parse_state.hpp"
#include "platform/log.hpp"

namespace quirepdf::cos {

std::expected<std::optional<unsigned>, platform::IoError> HexFilter::next_digit() {
  while (true) {
    char byte = 0;
    auto count = inner_->read(std::span<char>(&byte, 1));
    if (!count) return std::unexpected(std::move(count.error()));
    const auto c = static_cast<unsigned char>(byte);
    // Either the inner data's end or ">" ends the data for good, so later reads return 0.
    if (*count == 0 || c == '>') {
      ended_ = true;
      return std::nullopt;
    }
    if (auto value = hex_value(c)) return value;
    if (!is_whitespace(c))
      LOG_WARN("quirepdf::cos::hexfilter", "Bad character found in ASCIIHexDecode stream: {}", c);
  }
}

std::expected<std::size_t, platform::IoError> HexFilter::read(std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size() && !ended_ && !failure_) {
    auto high = next_digit();
    if (!high) {
      failure_ = std::move(high.error());
      break;
    }
    if (!*high) break;
    auto low = next_digit();
    if (!low) {
      failure_ = std::move(low.error());
      break;
    }
    // A lone last digit is the high nibble of a byte.
    buffer[filled++] = static_cast<char>((**high << 4) | low->value_or(0));
  }
  // An error hit after some bytes were decoded is kept in failure_ and returned by the next call,
  // so those bytes still reach the caller.
  if (filled == 0 && failure_) return std::unexpected(*failure_);
  return filled;
}

}  // namespace quirepdf::cos
