#pragma once
// DEFLATE in the zlib wrapper, into memory.
#include <expected>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace quirepdf::cos {

// Data under 256 bytes goes into stored blocks, larger data is compressed; either way the
// result is one zlib stream, and equal data always gives equal bytes.
std::expected<std::string, platform::IoError> deflate_bytes(std::string_view data);

}  // namespace quirepdf::cos
