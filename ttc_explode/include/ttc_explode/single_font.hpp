#pragma once
// One font of a collection as a file of its own.
#include <cstdint>
#include <filesystem>

#include "platform/error_chain.hpp"
#include "ttc_explode/collection_reader.hpp"

namespace ttc_explode {

// Writes the font's directory (the bytes from `start` to `directory_end`) followed by every
// byte of the collection from offset directory_end − start on. Each byte after the directory
// thus keeps its offset in the collection, and the table offsets of the copied records stay
// valid unchanged. The file at `output` ends up with exactly these bytes: it is written beside
// and renamed into place, replacing any older file of that name.
platform::Result<void> write_single_font(std::uint64_t start, std::uint64_t directory_end,
                                         CollectionReader& reader,
                                         const std::filesystem::path& output);

}  // namespace ttc_explode
