#pragma once
// Case folding of A to Z alone: file names and pipe names are bytes (or UTF-16 units), and
// their extensions and prefixes compare the same whatever the locale.
#include <string_view>

namespace platform {

// `c` with A to Z as a to z; every other unit (non-ASCII bytes and letters included) as it is.
template <typename Char>
constexpr Char ascii_lower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix);

}  // namespace platform
