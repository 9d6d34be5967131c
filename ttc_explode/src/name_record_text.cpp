/*
 * Turns a name record's bytes into UTF-8. For platforms 0 and 3 it decodes byte pairs as
 * big-endian UTF-16 units; other platforms' bytes go through a lossy UTF-8 conversion.
 */
#include "name_record_text.hpp"

#include "platform/utf8.hpp"

namespace ttc_explode {

namespace {
constexpr std::uint16_t kUnicodePlatform = 0;
constexpr std::uint16_t kWindowsPlatform = 3;
}  // namespace

std::string name_record_text(std::uint16_t platform_id, std::string_view bytes) {
  if (platform_id != kUnicodePlatform && platform_id != kWindowsPlatform)
    return platform::utf8_lossy(bytes);

  std::u16string units;
  units.reserve(bytes.size() / 2);
  // The loop stops before an odd trailing byte: with 3 bytes only the pair at 0 is decoded, and
  // the leftover byte becomes U+FFFD after the text.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto high = static_cast<unsigned char>(bytes[at]);
    const auto low = static_cast<unsigned char>(bytes[at + 1]);
    units.push_back(static_cast<char16_t>(high << 8 | low));
  }
  std::string text = platform::utf16_to_bytes_lossy(units);
  if (bytes.size() % 2 != 0) platform::append_utf8(text, platform::kReplacementCharacter);
  return text;
}

}  // namespace ttc_explode
