#pragma once
// Reads a document's file through an 8192-byte buffer (or directly when the file does not
// want one). Every seek discards the buffer.
#include <array>
#include <cstdint>

#include "cos/byte_reader.hpp"
#include "cos/read_write_seek.hpp"

namespace quirepdf {

class BufferedReader final : public cos::SeekableReader {
 public:
  static constexpr std::size_t kCapacity = 8192;

  explicit BufferedReader(cos::ReadWriteSeek& file) : file_(file), buffered_(file.wants_buffer()) {}

  std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) override;
  std::expected<void, platform::IoError> seek_to(std::uint64_t offset) override;
  std::expected<std::uint64_t, platform::IoError> offset() override;
  // Drops the read-ahead, moving the file back to the next unread byte.
  std::expected<void, platform::IoError> discard_buffer();

 private:
  cos::ReadWriteSeek& file_;
  bool buffered_;
  std::array<char, kCapacity> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace quirepdf
