/*
 * read first gives the decoded bytes held from an earlier call, then pulls input until the buffer
 * is full, the input ends or a failure is stored. A failure is returned only by a call with no
 * bytes to give, so the bytes decoded before it reach the caller first.
 */
#include "cos/lzw_filter.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace quirepdf::cos {
namespace {

constexpr std::size_t kReadSize = 16;

}  // namespace

std::expected<std::size_t, platform::IoError> LzwFilter::read(std::span<char> buffer) {
  std::size_t filled = 0;
  auto give_held = [&] {
    const std::size_t count = std::min(buffer.size() - filled, output_.size() - output_at_);
    if (count > 0) std::memcpy(buffer.data() + filled, output_.data() + output_at_, count);
    filled += count;
    output_at_ += count;
    // Resetting once the held bytes are drained keeps output_ from growing across calls.
    if (output_at_ == output_.size()) {
      output_.clear();
      output_at_ = 0;
    }
  };

  give_held();
  while (filled < buffer.size() && !failure_) {
    std::array<char, kReadSize> input{};
    auto count = inner_->read(input);
    if (!count) {
      failure_ = std::move(count.error());
      break;
    }
    // At the end of input, the bits of an unfinished code are dropped.
    if (*count == 0) break;
    // The decoder takes every byte; it keeps the bits of an unfinished code itself.
    auto fed = decoder_.feed(std::span<const char>(input).first(*count), output_);
    if (!fed) failure_ = std::move(fed.error());
    give_held();
  }
  // failure_ stays set, so every later call returns it again.
  if (filled == 0 && failure_) return std::unexpected(*failure_);
  return filled;
}

}  // namespace quirepdf::cos
