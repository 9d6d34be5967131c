#pragma once
// DEFLATE in the zlib wrapper, into memory.
#include <expected>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace quirepdf::cos {

std::expected<std::string, platform::IoError> deflate_bytes(std::string_view data);

}  // namespace quirepdf::cos
