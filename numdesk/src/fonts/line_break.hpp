#pragma once
// Lines of a label or stamp text end at a carriage return, a line feed or the two together.
#include <string_view>

#include "text/byte_class.hpp"

namespace numdesk::pdf {

using TextPosition = std::string_view::const_iterator;

// Steps past the line break at `i` and returns true; at any other byte leaves `i` alone.
inline bool SkipLineBreak(TextPosition& i, TextPosition end) {
  if (!IsLineBreak(*i)) return false;
  if (*i++ == '\r' && i != end && *i == '\n') ++i;
  return true;
}

}  // namespace numdesk::pdf
