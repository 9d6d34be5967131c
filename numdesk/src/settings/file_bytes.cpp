/*
 * Reads a file whole, appending 64 KiB chunks until a read returns nothing; the QString form turns
 * any failure into an empty string.
 */
#include "settings/file_bytes.hpp"

#include <array>

#include "platform/file.hpp"
#include "settings/local_path.hpp"

namespace numdesk {

std::expected<std::string, platform::IoError> ReadWholeFile(const std::filesystem::path& path) {
  auto file = platform::File::open_read_only(path);
  if (!file) return std::unexpected(std::move(file.error()));
  std::string bytes;
  std::array<char, 64 * 1024> buffer;
  while (true) {
    auto count = file->read(buffer);
    if (!count) return std::unexpected(std::move(count.error()));
    // A zero-byte read is the end of the file; an empty file gives an empty string.
    if (*count == 0) return bytes;
    bytes.append(buffer.data(), *count);
  }
}

std::string ReadFileBytes(const QString& path) {
  return ReadWholeFile(LocalPath(path)).value_or(std::string());
}

}  // namespace numdesk
