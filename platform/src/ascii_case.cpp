/*
 * Compares text byte by byte, folding each byte through ascii_lower; sequences of different
 * lengths never match.
 */
#include "platform/ascii_case.hpp"

#include <algorithm>

namespace platform {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  // The size check comes first, so substr is never given a start past the text's end.
  return suffix.size() <= text.size() &&
         equal_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace platform
