/*
 * Builds the numbered choices offered for document and page name patterns from a parsed Bates
 * pattern. Each list starts with id 0 and an empty text and ends with a custom choice. In between
 * come choices built around the first bates-number token: range codes, and variants with the text
 * of that token's line. Text taken into a document name loses every character a file name refuses,
 * while codes are copied whole.
 */
#include "patterns/pattern_choices.hpp"

#include <algorithm>
#include <string_view>

#include "patterns/file_name_rules.hpp"
#include "patterns/line_text.hpp"

namespace numdesk {
namespace {

// Only these four bytes count as edges when trimming.
constexpr std::string_view kEdgeBytes = " \r\n\t";

std::string_view TrimStart(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kEdgeBytes);
  // A text made only of edge bytes trims to empty.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimEnd(std::string_view text) {
  const std::size_t last = text.find_last_not_of(kEdgeBytes);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Tokens are sorted by start, so this is the earliest token of the kind.
const NamePatternToken* FirstToken(const NamePattern& pattern, TokenKind kind) {
  const auto& tokens = pattern.Tokens();
  const auto found = std::ranges::find(tokens, kind, &NamePatternToken::kind);
  return found == tokens.end() ? nullptr : &*found;
}

std::string_view LineText(const NamePattern& pattern, const NamePatternToken& token) {
  const LineSpan line = LineSpanOf(pattern.Text(), token);
  return std::string_view(pattern.Text()).substr(line.start, line.end - line.start);
}

// "[no-bates-number][first-bates:F]", and with `last` "-[last-bates:L]" after it.
std::string DocumentRangeCode(const NamePatternContext& context, std::int32_t width, bool last) {
  // Parsed again, the leading no-bates-number code stops any digit run in the surrounding text
  // from being promoted; the first Bates number 100 at width 6 gives
  // "[no-bates-number][first-bates:000100]".
  std::string out = "[no-bates-number][first-bates:";
  AppendZeroPadded(out, {context.Number(TokenKind::kFirstBates), width});
  out.push_back(']');
  if (last) {
    out.append("-[last-bates:");
    AppendZeroPadded(out, {context.Number(TokenKind::kLastBates), width});
    out.push_back(']');
  }
  return out;
}

}  // namespace

// lower_bound finds the first token at or after `from`; tokens starting before it are passed over
// as plain text.
std::string CleanFileNameText(const NamePattern& pattern, std::size_t from, std::size_t to) {
  const std::string_view text = pattern.Text();
  to = std::min(to, text.size());
  const auto& tokens = pattern.Tokens();
  auto code = std::ranges::lower_bound(tokens, from, {}, &NamePatternToken::start);
  std::string out;
  for (std::size_t at = from; at < to;) {
    // Only a code lying wholly inside the range is copied unchanged.
    if (code != tokens.end() && code->start == at && code->end <= to) {
      out.append(text.substr(at, code->end - at));
      at = code->end;
      ++code;
      continue;
    }
    if (!IsBadFileNameChar(static_cast<unsigned char>(text[at]))) out.push_back(text[at]);
    ++at;
    // Past a code that reaches beyond `to`: its bytes were text like any other.
    if (code != tokens.end() && code->start < at) ++code;
  }
  return out;
}

std::vector<PatternChoice> DocumentNameChoices(const NamePattern& bates,
                                               const NamePatternContext& context) {
  // Choice 0 is the empty pattern, which keeps the documents' names.
  std::vector<PatternChoice> choices{{0, ""}};
  std::string custom;
  if (const NamePatternToken* number = FirstToken(bates, TokenKind::kBatesNumber)) {
    const std::string first = DocumentRangeCode(context, number->width, false);
    const std::string range = DocumentRangeCode(context, number->width, true);
    choices.push_back({1, first});
    choices.push_back({2, range});
    // For the line "ACME 000100 Confidential", choices 3 and 4 put the range codes between "ACME "
    // and " Confidential".
    if (LineHasOtherText(bates.Text(), *number)) {
      const LineSpan line = LineSpanOf(bates.Text(), *number);
      const std::string before(TrimStart(CleanFileNameText(bates, line.start, number->start)));
      const std::string after(TrimEnd(CleanFileNameText(bates, number->end, line.end)));
      choices.push_back({3, before + first + after});
      choices.push_back({4, before + range + after});
      const std::string_view before_trimmed = TrimEnd(before);
      // Choices 5 and 6 move the line's leading text after the codes:
      // "[no-bates-number][first-bates:000100] ACME Confidential".
      if (!before_trimmed.empty()) {
        const std::string around =
            " " + std::string(before_trimmed) + " " + std::string(TrimStart(after));
        choices.push_back({5, first + around});
        choices.push_back({6, range + around});
      }
    }
    // Otherwise the custom choice is the whole Bates text joined into one line.
    custom = CollapseLines(bates.Text());
  } else if (const NamePatternToken* file_name = FirstToken(bates, TokenKind::kFileName)) {
    custom = LineText(bates, *file_name);
  } else {
    // Plain words in brackets: no code of the pattern language, so they stay literal.
    custom = "[first-number]-[last-number]";
  }
  choices.push_back({7, std::move(custom)});
  return choices;
}

std::vector<PatternChoice> PageNameChoices(const NamePattern& bates,
                                           const NamePatternContext& /*context*/) {
  std::vector<PatternChoice> choices{{0, ""}};
  std::string custom;
  if (const NamePatternToken* number = FirstToken(bates, TokenKind::kBatesNumber)) {
    // The token's own text, e.g. "000100" or "[bates-number:6]", so a page keeps the Bates
    // pattern's number.
    choices.push_back({1, bates.Text().substr(number->start, number->end - number->start)});
    if (LineHasOtherText(bates.Text(), *number))
      choices.push_back({2, std::string(LineText(bates, *number))});
    custom = CollapseLines(bates.Text());
  } else if (const NamePatternToken* page = FirstToken(bates, TokenKind::kPageNumber)) {
    custom = LineText(bates, *page);
  } else {
    // Without a bates-number or page-number token, the bare bates-number code is the custom
    // choice.
    custom = "[bates-number]";
  }
  choices.push_back({3, std::move(custom)});
  return choices;
}

}  // namespace numdesk
