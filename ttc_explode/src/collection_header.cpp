/*
 * Reads a collection's header into the fonts' offsets in header order and keeps a sorted copy
 * beside them. The sorted copy lets read refuse two fonts that share an offset, and lets
 * directory_limit find the nearest offset table after each font's own, which bounds how far that
 * font's directory may reach.
 */
#include "collection_header.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "bounds.hpp"

namespace ttc_explode {

using platform::IoError;
using platform::IoErrorKind;

namespace {
// tag, major and minor version, number of fonts
constexpr std::uint64_t kFixedHeaderBytes = 12;
}  // namespace

CollectionHeader::CollectionHeader(std::vector<std::uint32_t> font_offsets)
    : font_offsets_(std::move(font_offsets)), sorted_offsets_(font_offsets_) {
  std::sort(sorted_offsets_.begin(), sorted_offsets_.end());
}

std::expected<CollectionHeader, IoError> CollectionHeader::read(CollectionReader& reader) {
  if (auto in_file = require_within(0, kFixedHeaderBytes, reader.size(), "Collection header");
      !in_file)
    return std::unexpected(std::move(in_file.error()));
  if (auto moved = reader.seek(0); !moved) return std::unexpected(std::move(moved.error()));

  char tag[4];
  if (auto read = reader.read_exact(tag); !read) return std::unexpected(std::move(read.error()));
  for (int version = 0; version < 2; ++version)
    if (auto value = reader.read_u16(); !value) return std::unexpected(std::move(value.error()));
  auto count = reader.read_u32();
  if (!count) return std::unexpected(std::move(count.error()));
  // The count is widened to 64 bits before multiplying, so a count near 2^32 cannot wrap. Checking
  // it against the file's size also bounds the reserve below.
  if (auto in_file = require_within(kFixedHeaderBytes, std::uint64_t{*count} * 4, reader.size(),
                                    "Font offsets of the collection header");
      !in_file)
    return std::unexpected(std::move(in_file.error()));

  std::vector<std::uint32_t> offsets;
  offsets.reserve(*count);
  for (std::uint32_t index = 0; index < *count; ++index) {
    auto offset = reader.read_u32();
    if (!offset) return std::unexpected(std::move(offset.error()));
    offsets.push_back(*offset);
  }

  CollectionHeader header(std::move(offsets));
  const auto& sorted = header.sorted_offsets_;
  // In sorted order equal offsets are neighbours, so one pass finds any duplicate: header offsets
  // {40, 12, 40} sort to {12, 40, 40} and report 40.
  if (auto twin = std::adjacent_find(sorted.begin(), sorted.end()); twin != sorted.end())
    return std::unexpected(
        IoError(IoErrorKind::InvalidData,
                fmt::format("Two fonts of the collection share the offset table at {}", *twin)));
  return header;
}

std::uint64_t CollectionHeader::directory_limit(std::uint32_t offset,
                                                std::uint64_t file_size) const {
  // upper_bound finds the first offset strictly above this one. With sorted offsets {12, 40, 300}
  // and a 1000-byte file, the font at 40 is limited to 300 and the font at 300 to 1000.
  auto next = std::upper_bound(sorted_offsets_.begin(), sorted_offsets_.end(), offset);
  return next == sorted_offsets_.end() ? file_size : std::min<std::uint64_t>(*next, file_size);
}

}  // namespace ttc_explode
