#pragma once
// A pattern parsed with a context of its own, as most pattern tests start.
#include <string_view>

#include "patterns/name_pattern.hpp"

namespace numdesk {

struct ParsedPattern {
  explicit ParsedPattern(std::string_view text) { pattern.Parse(text, context); }

  NamePattern pattern;
  NamePatternContext context;
};

}  // namespace numdesk
