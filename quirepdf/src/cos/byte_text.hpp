#pragma once
// Raw bytes shown as text: each byte as the character with the same number (U+0000..U+00FF),
// without escapes. Log and error texts show raw bytes so.
#include <string>
#include <string_view>

namespace quirepdf::cos {

inline std::string byte_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace quirepdf::cos
