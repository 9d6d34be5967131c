#pragma once
// The line of a pattern text that a code stands on, and a text's lines joined into one.
#include <cstddef>
#include <string>
#include <string_view>

#include "patterns/name_pattern.hpp"

namespace numdesk {

// [start, end) of the token's line without the blanks at either end of the line.
struct LineSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

LineSpan LineSpanOf(std::string_view text, const NamePatternToken& token);

// Whether the token's line holds anything but the token.
bool LineHasOtherText(std::string_view text, const NamePatternToken& token);

// The text with carriage returns and line feeds dropped, together with the blanks that follow
// a line break; the next other byte after a break gets one space before it.
std::string CollapseLines(std::string_view text);

}  // namespace numdesk
