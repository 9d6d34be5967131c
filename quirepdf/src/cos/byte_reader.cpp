/*
 * Loops that drive a ByteReader until a buffer is full or the data end, retrying Interrupted
 * errors and passing any other error on.
 */
#include "cos/byte_reader.hpp"

#include <array>

namespace quirepdf::cos {

std::expected<void, platform::IoError> read_exact(ByteReader& reader, std::span<char> buffer) {
  while (!buffer.empty()) {
    auto count = reader.read(buffer);
    if (!count) {
      if (count.error().kind() == platform::IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(count.error()));
    }
    if (*count == 0)
      return std::unexpected(
          platform::IoError(platform::IoErrorKind::UnexpectedEof, "failed to fill whole buffer"));
    // A short read advances the span, so the next call fills only the remainder.
    buffer = buffer.subspan(*count);
  }
  return {};
}

std::expected<void, platform::IoError> read_to_end(ByteReader& reader, std::string& out) {
  std::array<char, 8192> chunk{};
  while (true) {
    auto count = reader.read(chunk);
    if (!count) {
      if (count.error().kind() == platform::IoErrorKind::Interrupted) continue;
      // Bytes appended to out before an error stay there.
      return std::unexpected(std::move(count.error()));
    }
    if (*count == 0) return {};
    out.append(chunk.data(), *count);
  }
}

}  // namespace quirepdf::cos
