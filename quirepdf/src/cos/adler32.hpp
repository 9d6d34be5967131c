#pragma once
// Adler-32 (RFC 1950) of decoded data, many bytes at a time: zlib's own adds two numbers a
// byte, which cost more than inflating a page's content stream.
#include <cstdint>
#include <span>

namespace quirepdf::cos {

// The checksum of `bytes` following data whose checksum was `adler` (1 for no data).
std::uint32_t adler32_update(std::uint32_t adler, std::span<const unsigned char> bytes);

}  // namespace quirepdf::cos
