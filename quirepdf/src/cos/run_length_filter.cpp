/*
 * Decodes RunLengthDecode data pulled from the inner reader. next_run reads one length byte and
 * loads either a literal run into the buffer or a repeat count, and read hands these out across
 * calls until the end mark or the end of the inner data. An error from the inner reader is kept in
 * failure_. Bytes already decoded in that call are returned first, and the error comes back on the
 * next call that fills nothing.
 */
#include "cos/run_length_filter.hpp"

#include <algorithm>
#include <cstring>

#include "platform/log.hpp"

namespace quirepdf::cos {

std::expected<bool, platform::IoError> RunLengthFilter::next_run() {
  char length = 0;
  auto count = inner_->read(std::span<char>(&length, 1));
  if (!count) return std::unexpected(std::move(count.error()));
  const auto code = static_cast<unsigned char>(length);
  // Data that stop without the end mark end there, as other readers take them.
  if (*count == 0 || code == 128) return false;
  if (code > 128) {
    char byte = 0;
    auto repeated = inner_->read(std::span<char>(&byte, 1));
    if (!repeated) return std::unexpected(std::move(repeated.error()));
    if (*repeated == 0) return false;
    repeated_ = byte;
    // A code of 129 gives 128 copies; a code of 255 gives 2.
    repeat_left_ = 257 - std::size_t{code};
    return true;
  }
  // Codes 0 to 127 give 1 to 128 bytes, which fills literal_ at most exactly.
  const std::size_t wanted = std::size_t{code} + 1;
  auto read = read_exact(*inner_, std::span<char>(literal_.data(), wanted));
  if (!read) {
    // Only a short literal is forgiven: it ends the data with a warning, and its partial bytes are
    // not handed out.
    if (read.error().kind() != platform::IoErrorKind::UnexpectedEof)
      return std::unexpected(std::move(read.error()));
    LOG_WARN("quirepdf::cos::runlengthfilter", "RunLengthDecode data end within a run");
    return false;
  }
  // Kept at the end of the buffer, so that what is left is always its last bytes.
  std::memmove(literal_.data() + literal_.size() - wanted, literal_.data(), wanted);
  literal_left_ = wanted;
  return true;
}

std::expected<std::size_t, platform::IoError> RunLengthFilter::read(std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size() && !failure_) {
    if (literal_left_ > 0) {
      const std::size_t take = std::min(literal_left_, buffer.size() - filled);
      // Starts at size minus left, the next unread byte, because the run sits at the buffer's end.
      std::memcpy(buffer.data() + filled, literal_.data() + literal_.size() - literal_left_, take);
      literal_left_ -= take;
      filled += take;
      continue;
    }
    if (repeat_left_ > 0) {
      const std::size_t take = std::min(repeat_left_, buffer.size() - filled);
      std::memset(buffer.data() + filled, repeated_, take);
      repeat_left_ -= take;
      filled += take;
      continue;
    }
    // Reached only once both kinds of run are drained, so the bytes of the last run are always
    // given out before the end.
    if (ended_) break;
    auto run = next_run();
    if (!run) {
      failure_ = std::move(run.error());
      break;
    }
    if (!*run) ended_ = true;
  }
  // Once failure_ is set the loop never runs again, so this call and every later one that fills
  // nothing return the same error.
  if (filled == 0 && failure_) return std::unexpected(*failure_);
  return filled;
}

}  // namespace quirepdf::cos
