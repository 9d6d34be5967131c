/*
 * Walks the bytes once: a quote or backslash gets a backslash, bytes below 0x20 or from 0x7F up
 * become lowercase \xNN, and the rest are copied.
 */
#include "cos/escape_debug.hpp"

#include <fmt/format.h>

namespace quirepdf::cos {

std::string escape_debug(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\')
      out += fmt::format("\\{}", static_cast<char>(c));
    else if (c < 0x20 || c >= 0x7F)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

}  // namespace quirepdf::cos
