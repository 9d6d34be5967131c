/*
 * Judges a parsed pattern in three steps: empty text is usable; otherwise at least one of five
 * code kinds must be present; then only the literal bytes between tokens are checked for
 * characters a file name refuses, and the first one is reported. Codes themselves are never
 * checked. HasStartingNumber separately tests a Bates text for a number to count from or an
 * explicit "no number" code.
 */
#include "patterns/name_pattern_check.hpp"

#include <algorithm>
#include <string_view>

#include "patterns/file_name_rules.hpp"

namespace numdesk {
namespace {

bool TellsDocumentsApart(const NamePattern& pattern) {
  return std::ranges::any_of(
      std::initializer_list<TokenKind>{TokenKind::kBatesNumber, TokenKind::kDocNumber,
                                       TokenKind::kFirstBates, TokenKind::kLastBates,
                                       TokenKind::kFileName},
      [&](TokenKind kind) { return pattern.HasToken(kind); });
}

}  // namespace

NamePatternCheck CheckNamePattern(const NamePattern& pattern) {
  const std::string_view text = pattern.Text();
  if (text.empty()) return {};
  if (!TellsDocumentsApart(pattern)) return {NamePatternCheckResult::kNoDistinguishingCode};

  std::size_t literal_start = 0;
  // literal_start is captured by reference, so each call scans from the end of the previous token
  // up to the given offset.
  const auto first_bad = [&](std::size_t literal_end) {
    for (std::size_t at = literal_start; at < std::min(literal_end, text.size()); ++at) {
      // The cast keeps bytes from 0x80 up positive, so UTF-8 text is never refused;
      // "a:b[doc-number]" reports ":".
      if (IsBadFileNameChar(static_cast<unsigned char>(text[at]))) return at;
    }
    return std::string_view::npos;
  };
  for (const NamePatternToken& token : pattern.Tokens()) {
    if (const std::size_t bad = first_bad(token.start); bad != std::string_view::npos)
      return {NamePatternCheckResult::kBadCharacter, text[bad]};
    literal_start = token.end;
  }
  // The literal text after the last token, or the whole text when there are no tokens.
  if (const std::size_t bad = first_bad(text.size()); bad != std::string_view::npos)
    return {NamePatternCheckResult::kBadCharacter, text[bad]};
  return {};
}

bool HasStartingNumber(const NamePattern& bates) {
  return bates.HasToken(TokenKind::kBatesNumber) || bates.HasToken(TokenKind::kNoBatesNumber);
}

}  // namespace numdesk
