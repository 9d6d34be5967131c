#pragma once
// What a radio button of the Rename page says for its choice: the choice's pattern rendered
// with the numbers of the first document.
#include <string>
#include <string_view>

#include "patterns/name_pattern_context.hpp"

namespace numdesk {

// Every "&" doubled, so that a button caption shows it instead of underlining the next letter.
std::string EscapeAmpersands(std::string_view text);

// `pattern` parsed on its own and rendered with `context`'s numbers, "&" doubled (UTF-8).
std::string ChoiceCaption(std::string_view pattern, const NamePatternContext& context);

}  // namespace numdesk
