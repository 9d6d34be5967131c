#include "cos/limited_reader.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace quirepdf::cos {

std::expected<std::size_t, platform::IoError> SizeLimitedReader::read(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (given_ == limit_) {
    // Only a byte beyond the limit tells an overlong stream from one of exactly that size.
    char probe = 0;
    auto count = inner_->read(std::span<char>(&probe, 1));
    if (!count || *count == 0) return count;
    exceeded_ = true;
    return std::unexpected(
        platform::IoError(platform::IoErrorKind::InvalidData,
                          fmt::format("decoded stream data exceed the limit of {} bytes", limit_)));
  }
  const auto allowed =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit_ - given_));
  auto count = inner_->read(buffer.first(allowed));
  if (count) given_ += *count;
  return count;
}

}  // namespace quirepdf::cos
