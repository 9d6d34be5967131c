/*
 * Writes and copies that finish. write_all keeps writing the rest of its bytes, retrying on
 * Interrupted and failing with WriteZero when a write takes nothing. copy_exact moves n bytes
 * through a 64 KiB buffer, handing each chunk to write_all, and fails with UnexpectedEof when the
 * reader ends first.
 */
#include "cos/whole_writes.hpp"

#include <algorithm>
#include <span>
#include <string>

namespace quirepdf::cos {

std::expected<void, platform::IoError> write_all(ReadWriteSeek& writer, std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = writer.write(bytes);
    if (!written) {
      // An interrupted write retries the same bytes.
      if (written.error().kind() == platform::IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(written.error()));
    }
    // A write that takes no bytes would otherwise repeat forever.
    if (*written == 0)
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::WriteZero, "failed to write whole buffer"));
    bytes.remove_prefix(*written);
  }
  return {};
}

std::expected<void, platform::IoError> copy_exact(ByteReader& reader, ReadWriteSeek& writer,
                                                  std::uint64_t n) {
  std::string buffer(65536, '\0');
  std::uint64_t copied = 0;
  while (copied < n) {
    // Never asks for more than is left, so the reader is not read past n.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - copied, buffer.size()));
    auto count = reader.read(std::span<char>(buffer.data(), want));
    if (!count) return std::unexpected(std::move(count.error()));
    // Bytes already copied stay written; the caller learns only that the copy fell short.
    if (*count == 0)
      return std::unexpected(platform::IoError(platform::IoErrorKind::UnexpectedEof));
    if (auto written = write_all(writer, std::string_view(buffer.data(), *count)); !written)
      return written;
    copied += *count;
  }
  return {};
}

}  // namespace quirepdf::cos
