#pragma once
// The header of a font collection: where each font's offset table lies.
#include <cstdint>
#include <expected>
#include <vector>

#include "platform/io_error.hpp"
#include "ttc_explode/collection_reader.hpp"

namespace ttc_explode {

class CollectionHeader {
 public:
  // Reads the tag, the versions (neither is tested), the number of fonts and their offsets.
  // Two fonts at one offset are refused: every font has a directory of its own.
  static std::expected<CollectionHeader, platform::IoError> read(CollectionReader& reader);

  // The offsets of the fonts' offset tables, in the header's order.
  const std::vector<std::uint32_t>& font_offsets() const { return font_offsets_; }

  // Where the directory of the font at `offset` must end: at the next font's offset table,
  // else at the end of the file. Directories that cannot overlap keep the work of reading
  // them within the size of the file.
  std::uint64_t directory_limit(std::uint32_t offset, std::uint64_t file_size) const;

 private:
  explicit CollectionHeader(std::vector<std::uint32_t> font_offsets);

  std::vector<std::uint32_t> font_offsets_;
  std::vector<std::uint32_t> sorted_offsets_;
};

}  // namespace ttc_explode
