/*
 * Makes random GUID text from 16 bytes drawn from the system's random device, with the version and
 * variant bits of a version-4 GUID set, printed as upper-case hex in 8-4-4-4-12 groups.
 */
#include "pool/guid_string.hpp"

#include <array>
#include <cstdint>
#include <random>

#include <fmt/format.h>

namespace numdesk {

std::string NewGuidString() {
  // The system's random source, as for a version-4 GUID: two pipe names never meet.
  thread_local std::random_device source;
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t word = source();
    // Each 32-bit draw fills four bytes, lowest byte first: word 0x11223344 gives bytes 44 33 22
    // 11.
    for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // Byte 6's high nibble becomes 4 and byte 8's top bits become 10, so digit 13 is always 4 and
  // digit 17 is 8, 9, A or B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return fmt::format(
      "{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-"
      "{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
      bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
      bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

}  // namespace numdesk
