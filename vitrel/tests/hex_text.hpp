#pragma once
// Bytes as lower-case hexadecimal text, the form Python's bytes.hex() prints, so that test
// oracles can hand back any byte on a text line.
#include <string>

namespace Cos::testing_support {

inline std::string hex_text(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : bytes) {
    text.push_back(digits[c >> 4]);
    text.push_back(digits[c & 15]);
  }
  return text;
}

}  // namespace Cos::testing_support
