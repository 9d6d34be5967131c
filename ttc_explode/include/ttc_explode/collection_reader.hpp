#pragma once
// Reads a font collection through a small buffer, big-endian numbers included. The file's
// size is taken once when it is opened, so that every count and offset read from the file can
// be checked against it before it is used.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "platform/file.hpp"
#include "platform/io_error.hpp"

namespace ttc_explode {

class CollectionReader {
 public:
  static constexpr std::size_t kBufferSize = 8 * 1024;

  // Regular files only: a folder or FIFO is refused without waiting on it.
  static std::expected<CollectionReader, platform::IoError> open(const std::filesystem::path& path);

  // The file's size when it was opened.
  std::uint64_t size() const noexcept { return size_; }

  // Moves to an absolute offset; the buffered bytes are dropped.
  std::expected<void, platform::IoError> seek(std::uint64_t offset);
  // One read of at most buffer.size() bytes; 0 at the end of the file.
  std::expected<std::size_t, platform::IoError> read_some(std::span<char> buffer);
  // Exactly buffer.size() bytes, else UnexpectedEof.
  std::expected<void, platform::IoError> read_exact(std::span<char> buffer);
  std::expected<std::uint16_t, platform::IoError> read_u16();
  std::expected<std::uint32_t, platform::IoError> read_u32();

 private:
  CollectionReader(platform::File file, std::uint64_t size)
      : file_(std::move(file)), size_(size), buffer_(kBufferSize) {}

  platform::File file_;
  std::uint64_t size_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread buffered bytes are [begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace ttc_explode
