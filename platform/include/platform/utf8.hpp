#pragma once
// UTF-8 decoding and the lossless mapping between Linux paths (bytes) and UTF-16 text.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One step of decoding: a code point and the bytes it took, or, for an ill-formed sequence,
// `valid` false and the length of its maximal subpart (at least 1).
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Utf8Step decode_utf8(std::string_view bytes, std::size_t at);

void append_utf8(std::string& out, char32_t code_point);

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal ill-formed subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Bytes to UTF-16: valid UTF-8 converts; each other byte b becomes the lone surrogate
// U+DC00 + b (U+DC80..U+DCFF), so utf16_to_bytes gives back the same bytes.
std::u16string bytes_to_utf16(std::string_view bytes);
// The inverse of bytes_to_utf16; any other lone surrogate becomes U+FFFD in UTF-8.
std::string utf16_to_bytes(std::u16string_view text);
// UTF-16 to UTF-8 with every unpaired surrogate as U+FFFD.
std::string utf16_to_bytes_lossy(std::u16string_view text);

}  // namespace platform
