#include "patterns/rename_choices.hpp"

#include "patterns/name_pattern.hpp"

namespace numdesk {

std::string EscapeAmpersands(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    escaped += c;
    if (c == '&') escaped += '&';
  }
  return escaped;
}

std::string ChoiceCaption(std::string_view pattern, const NamePatternContext& context) {
  // Parsing resets the context it is given; the caption's numbers come from `context`.
  NamePatternContext scratch;
  NamePattern parsed;
  parsed.Parse(pattern, scratch);
  return EscapeAmpersands(parsed.Render(context));
}

}  // namespace numdesk
