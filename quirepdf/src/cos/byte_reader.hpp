#pragma once
// The pull interface of every byte source of the library.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace quirepdf::cos {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Fills up to buffer.size() bytes; returns the count, 0 at the end, or an I/O error.
  virtual std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) = 0;
};

// A byte reader over a file that can be positioned; the document's buffered file reader.
class SeekableReader : public ByteReader {
 public:
  // Moves to an absolute offset from the start of the file, discarding any read-ahead.
  virtual std::expected<void, platform::IoError> seek_to(std::uint64_t offset) = 0;
  // The offset of the next byte that read() gives.
  virtual std::expected<std::uint64_t, platform::IoError> offset() = 0;
};

// Reads exactly buffer.size() bytes; fewer is an UnexpectedEof error "failed to fill whole
// buffer".
std::expected<void, platform::IoError> read_exact(ByteReader& reader, std::span<char> buffer);
// Reads until the end of the data (or the first error), appending to `out`.
std::expected<void, platform::IoError> read_to_end(ByteReader& reader, std::string& out);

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
