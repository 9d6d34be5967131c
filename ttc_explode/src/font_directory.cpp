/*
 * Reads one font's offset table and table records from a collection. It first checks that the
 * 12-byte offset table lies in the file and ends by the limit, then does the same for the whole
 * directory, whose size comes from the table count. Only the first record tagged "name" is kept,
 * and its offset is later used as a position in the collection file.
 */
#include "font_directory.hpp"

#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "bounds.hpp"

namespace ttc_explode {

using platform::IoError;

namespace {
// sfnt version, number of tables, search range, entry selector, range shift
constexpr std::uint64_t kOffsetTableBytes = 12;
// tag, checksum, offset, length
constexpr std::uint64_t kTableRecordBytes = 16;

// The bytes must lie in the file and end before the next font's offset table.
std::expected<void, IoError> require_room(std::uint64_t start, std::uint64_t length,
                                          std::uint64_t limit, std::uint64_t file_size,
                                          std::string_view what) {
  // The file-size check runs first and saturates, so once it passes, start + length below cannot
  // wrap.
  if (auto in_file = require_within(start, length, file_size, what); !in_file) return in_file;
  // Reaching the limit exactly is allowed: a directory may end where the next font's offset table
  // begins.
  if (start + length <= limit) return {};
  return std::unexpected(
      IoError(platform::IoErrorKind::InvalidData,
              fmt::format("{} ({} bytes at offset {}) overlaps the next font's offset table at {}",
                          what, length, start, limit)));
}

}  // namespace

std::expected<FontDirectory, IoError> read_font_directory(CollectionReader& reader,
                                                          std::uint64_t start,
                                                          std::uint64_t limit) {
  if (auto fits = require_room(start, kOffsetTableBytes, limit, reader.size(), "Font offset table");
      !fits)
    return std::unexpected(std::move(fits.error()));
  // The seek is required because earlier fonts and name tables may have left the reader anywhere.
  if (auto moved = reader.seek(start); !moved) return std::unexpected(std::move(moved.error()));

  if (auto version = reader.read_u32(); !version)
    return std::unexpected(std::move(version.error()));
  auto table_count = reader.read_u16();
  if (!table_count) return std::unexpected(std::move(table_count.error()));
  // Search range, entry selector and range shift are read only to move past them.
  for (int unused = 0; unused < 3; ++unused)
    if (auto value = reader.read_u16(); !value) return std::unexpected(std::move(value.error()));

  // The directory is 12 bytes of offset table plus 16 bytes per record: a font at 12 with 3 tables
  // ends at 12 + 12 + 48 = 72. Because the count is 16 bits, a directory is at most 12 + 65535 ×
  // 16 bytes long.
  FontDirectory directory{start, start + kOffsetTableBytes + *table_count * kTableRecordBytes,
                          std::nullopt};
  if (auto fits =
          require_room(start, directory.end - start, limit, reader.size(), "Font directory");
      !fits)
    return std::unexpected(std::move(fits.error()));

  for (std::uint16_t index = 0; index < *table_count; ++index) {
    char tag[4];
    if (auto read = reader.read_exact(tag); !read) return std::unexpected(std::move(read.error()));
    std::uint32_t fields[3];  // checksum, offset, length
    for (std::uint32_t& field : fields) {
      auto value = reader.read_u32();
      if (!value) return std::unexpected(std::move(value.error()));
      field = *value;
    }
    // A later record tagged "name" is still read but is ignored.
    if (!directory.name_table_offset && std::memcmp(tag, "name", 4) == 0)
      directory.name_table_offset = fields[1];
  }
  return directory;
}

}  // namespace ttc_explode
