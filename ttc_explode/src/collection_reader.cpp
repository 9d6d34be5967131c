/*
 * Serves a collection file's reads from an 8 KiB buffer. read_some drains the buffer before
 * refilling it, read_exact loops over read_some until the span is full, and the number readers
 * build big-endian values from exact reads. seek drops the buffer, so the first read after a seek
 * starts at the new offset and not at stale buffered bytes.
 */
#include "ttc_explode/collection_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace ttc_explode {

using platform::IoError;
using platform::IoErrorKind;

std::expected<CollectionReader, IoError> CollectionReader::open(const std::filesystem::path& path) {
  auto file = platform::File::open_read_only(path);
  if (!file) return std::unexpected(std::move(file.error()));
  // The size is taken once here; the bounds checks that use size() never see the file grow or
  // shrink later.
  auto size = file->size();
  if (!size) return std::unexpected(std::move(size.error()));
  return CollectionReader(std::move(*file), *size);
}

std::expected<void, IoError> CollectionReader::seek(std::uint64_t offset) {
  // The platform seek takes a signed 64-bit offset, so larger values are refused rather than
  // turning negative in the cast.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::unexpected(IoError(IoErrorKind::InvalidInput, "seek offset out of range"));
  begin_ = end_ = 0;
  auto moved = file_.seek(static_cast<std::int64_t>(offset), SEEK_SET);
  if (!moved) return std::unexpected(std::move(moved.error()));
  return {};
}

std::expected<std::size_t, IoError> CollectionReader::read_some(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (begin_ == end_) {
    // A request as large as the buffer gains nothing from it.
    if (buffer.size() >= buffer_.size()) return file_.read(buffer);
    auto filled = file_.read(buffer_);
    if (!filled) return std::unexpected(std::move(filled.error()));
    begin_ = 0;
    end_ = *filled;
  }
  // Hands out at most what is buffered, so a caller may get fewer bytes than it asked for even
  // before the end of the file; read_exact loops to cover that.
  const std::size_t count = std::min(buffer.size(), end_ - begin_);
  std::memcpy(buffer.data(), buffer_.data() + begin_, count);
  begin_ += count;
  return count;
}

std::expected<void, IoError> CollectionReader::read_exact(std::span<char> buffer) {
  while (!buffer.empty()) {
    auto count = read_some(buffer);
    if (!count) return std::unexpected(std::move(count.error()));
    // Empty spans never reach this call, so a count of zero can only mean the end of the file.
    if (*count == 0)
      return std::unexpected(IoError(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"));
    buffer = buffer.subspan(*count);
  }
  return {};
}

std::expected<std::uint16_t, IoError> CollectionReader::read_u16() {
  unsigned char bytes[2];
  auto read = read_exact(std::span(reinterpret_cast<char*>(bytes), sizeof bytes));
  if (!read) return std::unexpected(std::move(read.error()));
  // Big-endian: the bytes 0x01 0x02 give 0x0102 = 258.
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::expected<std::uint32_t, IoError> CollectionReader::read_u32() {
  unsigned char bytes[4];
  auto read = read_exact(std::span(reinterpret_cast<char*>(bytes), sizeof bytes));
  if (!read) return std::unexpected(std::move(read.error()));
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

}  // namespace ttc_explode
