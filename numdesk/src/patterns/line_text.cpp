/*
 * Finds the blank-trimmed line that holds a token, for choices built from that line, and flattens
 * a multi-line text into one line.
 */
#include "patterns/line_text.hpp"

#include <algorithm>

#include "text/byte_class.hpp"

namespace numdesk {

LineSpan LineSpanOf(std::string_view text, const NamePatternToken& token) {
  // Offsets beyond the text are pulled back into it, and the end never falls before the start.
  const std::size_t token_start = std::min<std::size_t>(token.start, text.size());
  const std::size_t token_end = std::clamp<std::size_t>(token.end, token_start, text.size());

  // The search starts just before the token; for "ab\n  [x]" with the token at 5 it finds the
  // break at 2, so start goes to 3 and then skips the blanks to 5.
  const std::size_t break_before =
      token_start == 0 ? std::string_view::npos : text.find_last_of("\r\n", token_start - 1);
  std::size_t start = break_before == std::string_view::npos ? 0 : break_before + 1;
  while (start < token_start && IsBlank(text[start])) ++start;

  // The line ends at the first break at or after the token; trimming back stops at the token's
  // end.
  std::size_t end = std::min(text.find_first_of("\r\n", token_end), text.size());
  while (end > token_end && IsBlank(text[end - 1])) --end;
  return {start, end};
}

bool LineHasOtherText(std::string_view text, const NamePatternToken& token) {
  const LineSpan line = LineSpanOf(text, token);
  return line.start < token.start || line.end > token.end;
}

std::string CollapseLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool after_break = false;
  for (const char byte : text) {
    // A run of breaks and blanks becomes one space before the next other byte: "a\r\n  b" gives "a
    // b". A leading break still puts a space first; trailing ones leave nothing.
    if (IsLineBreak(byte) || (after_break && IsBlank(byte))) {
      after_break = true;
      continue;
    }
    if (after_break) out.push_back(' ');
    after_break = false;
    out.push_back(byte);
  }
  return out;
}

}  // namespace numdesk
