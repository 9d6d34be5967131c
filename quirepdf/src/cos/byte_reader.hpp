#pragma once
// The pull interface of every byte source of the library.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <expected>
#include <span>
#include <string_view>

#include "platform/io_error.hpp"

namespace quirepdf::cos {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Fills up to buffer.size() bytes; returns the count, 0 at the end, or an I/O error.
  virtual std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) = 0;
};

// Reads bytes held in memory (decoded data, tests).
class SliceReader final : public ByteReader {
 public:
  explicit SliceReader(std::string_view bytes) : bytes_(bytes) {}
  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override {
    const std::size_t count = std::min(buffer.size(), bytes_.size() - at_);
    if (count > 0) std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace quirepdf::cos
