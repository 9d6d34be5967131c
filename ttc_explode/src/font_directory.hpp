#pragma once
// One font's directory inside a collection: its offset table and table records.
#include <cstdint>
#include <expected>
#include <optional>

#include "platform/io_error.hpp"
#include "ttc_explode/collection_reader.hpp"

namespace ttc_explode {

struct FontDirectory {
  std::uint64_t start = 0;                         // offset of the offset table
  std::uint64_t end = 0;                           // offset just after the last table record
  std::optional<std::uint64_t> name_table_offset;  // of the first record tagged "name"
};

// Reads the directory at `start`, which must lie in the file and end by `limit`, the next
// font's offset table (InvalidData otherwise).
std::expected<FontDirectory, platform::IoError> read_font_directory(CollectionReader& reader,
                                                                    std::uint64_t start,
                                                                    std::uint64_t limit);

}  // namespace ttc_explode
