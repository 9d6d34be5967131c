/*
 * Serves reads from a read-ahead filled from the file, so the file's own position runs ahead of
 * the reader by the end_ - begin_ unread bytes; offset and discard_buffer undo that gap, and
 * seek_to empties the buffer before moving.
 */
#include "buffered_reader.hpp"

#include <algorithm>
#include <cstring>

namespace quirepdf {

std::expected<std::size_t, platform::IoError> BufferedReader::read(std::span<char> buffer) {
  if (!buffered_) return file_.read(buffer);
  if (begin_ == end_) {
    // A large read skips the buffer, as it would only be copied twice.
    if (buffer.size() >= kCapacity) return file_.read(buffer);
    // A refill of zero bytes leaves begin_ == end_, so the copy below returns 0.
    auto count = file_.read(buffer_);
    if (!count) return count;
    begin_ = 0;
    end_ = *count;
  }
  const std::size_t count = std::min(buffer.size(), end_ - begin_);
  std::memcpy(buffer.data(), buffer_.data() + begin_, count);
  begin_ += count;
  return count;
}

std::expected<void, platform::IoError> BufferedReader::seek_to(std::uint64_t offset) {
  begin_ = end_ = 0;
  auto moved = file_.seek_to(offset);
  if (!moved) return std::unexpected(std::move(moved.error()));
  return {};
}

std::expected<std::uint64_t, platform::IoError> BufferedReader::offset() {
  auto position = file_.seek(cos::ReadWriteSeek::SeekFrom::Current, 0);
  if (!position) return position;
  // With the file at 8192 and 100 bytes unread, the next byte to read is at 8092.
  return *position - (end_ - begin_);
}

std::expected<void, platform::IoError> BufferedReader::discard_buffer() {
  const auto held = static_cast<std::int64_t>(end_ - begin_);
  begin_ = end_ = 0;
  if (held == 0) return {};
  auto moved = file_.seek(cos::ReadWriteSeek::SeekFrom::Current, -held);
  if (!moved) return std::unexpected(std::move(moved.error()));
  return {};
}

}  // namespace quirepdf
