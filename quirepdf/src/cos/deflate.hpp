#pragma once
// DEFLATE in the zlib wrapper, into memory, and the rule for the small streams the library
// writes.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace quirepdf::cos {

// Small streams:
// - content of up to kLongestUnfiltered bytes is kept as it is, without a /Filter: the zlib
//   wrapper alone would add more bytes than the entry saves;
// - data shorter than kSmallestCompressed bytes goes into stored blocks of a zlib stream: a
//   compressed block of a few hundred bytes (a page's stamp, say) comes out no smaller, for its
//   Huffman tables, while building those tables costs several times more than the rest of the
//   page's stamp;
// - larger data is compressed.
inline constexpr std::size_t kLongestUnfiltered = 20;
inline constexpr std::size_t kSmallestCompressed = 256;

// One zlib stream, stored or compressed by the rule above; equal data always gives equal bytes.
std::expected<std::string, platform::IoError> deflate_bytes(std::string_view data);

}  // namespace quirepdf::cos
