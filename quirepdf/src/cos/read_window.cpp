#include "cos/read_window.hpp"

#include <algorithm>
#include <cstring>

namespace quirepdf::cos {

WindowReader::WindowReader(ReadWindow& window, const ReadWriteSeekBox& box, ReadWriteSeek& file)
    : window_(window), file_(file) {
  if (!box.takes_after(window_.ticket_)) window_.bytes_.clear();
  window_.ticket_ = box.take_ticket();
}

std::expected<std::size_t, platform::IoError> WindowReader::read(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  const bool held =
      position_ >= window_.offset_ && position_ - window_.offset_ < window_.bytes_.size();
  if (!held) {
    // A large read goes straight to the caller, as it would only be copied twice.
    if (buffer.size() >= ReadWindow::kBlock) {
      if (auto moved = file_.seek_to(position_); !moved) return std::unexpected(moved.error());
      auto count = file_.read(buffer);
      if (count) position_ += *count;
      return count;
    }
    window_.bytes_.clear();
    if (auto moved = file_.seek_to(position_); !moved) return std::unexpected(moved.error());
    window_.bytes_.resize(ReadWindow::kBlock);
    auto count = file_.read(std::span<char>(window_.bytes_));
    if (!count) {
      window_.bytes_.clear();
      return count;
    }
    window_.bytes_.resize(*count);
    window_.offset_ = position_;
    if (*count == 0) return 0;
  }
  const std::size_t at = static_cast<std::size_t>(position_ - window_.offset_);
  const std::size_t count = std::min(buffer.size(), window_.bytes_.size() - at);
  std::memcpy(buffer.data(), window_.bytes_.data() + at, count);
  position_ += count;
  return count;
}

}  // namespace quirepdf::cos
