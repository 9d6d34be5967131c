#pragma once
// Finds the last occurrence of a byte string in a file, reading backwards from its end.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "cos/read_write_seek.hpp"

namespace quirepdf {

// The position of the first byte of the last occurrence that lies wholly within [begin, end)
// (by default the whole file), or none. `needle` must not be empty. The file's position
// afterwards is unspecified.
std::expected<std::optional<std::uint64_t>, platform::IoError> reverse_find(
    cos::ReadWriteSeek& file, std::string_view needle, std::uint64_t begin = 0,
    std::optional<std::uint64_t> end = std::nullopt);

}  // namespace quirepdf
