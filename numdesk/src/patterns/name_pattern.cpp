/*
 * Parses a pattern in one left-to-right scan: a "[" tries the known codes, a digit starts a run
 * that is scored as a candidate Bates number, and any other byte stays literal. Tokens are kept
 * sorted by start. After the scan, when neither a bates-number nor a no-bates-number code was
 * found, the best-scoring digit run becomes the Bates number. The context receives each number a
 * code carries and, when a Bates number exists, defaults for first and last that no code set.
 * Render copies the literal gaps between tokens and fills each token from the context.
 */
#include "patterns/name_pattern.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <ranges>
#include <utility>

#include "text/byte_class.hpp"
#include "platform/saturate.hpp"

namespace numdesk {
namespace {

// A prefix stops before the "]" or ":" so that ParseCodeEnd can read an optional width;
// "[first-page" and "[first-bates" give the same kind, as do the two "last" prefixes.
struct CodePrefix {
  std::string_view text;
  TokenKind kind;
};

// Tried in this order; the first that matches in full decides the kind.
constexpr std::array<CodePrefix, 10> kNumberedPrefixes{{
    {"[bates-number", TokenKind::kBatesNumber},
    {"[bates-count", TokenKind::kBatesCount},
    {"[doc-number", TokenKind::kDocNumber},
    {"[doc-count", TokenKind::kDocCount},
    {"[page-number", TokenKind::kPageNumber},
    {"[page-count", TokenKind::kPageCount},
    {"[first-page", TokenKind::kFirstBates},
    {"[last-page", TokenKind::kLastBates},
    {"[first-bates", TokenKind::kFirstBates},
    {"[last-bates", TokenKind::kLastBates},
}};
// These two take no width and match only in full.
constexpr std::string_view kFileNameCode = "[file-name]";
constexpr std::string_view kNoBatesNumberCode = "[no-bates-number]";

// Unsigned decimal digits; a value beyond int64 stops at its largest value.
std::int64_t ReadDecimal(std::string_view digits) {
  std::int64_t value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Callers pass at least one digit, so a value that fits is always parsed whole.
  if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<std::int64_t>::max();
  return value;
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

}  // namespace

void NamePattern::Parse(std::string_view text, NamePatternContext& context) {
  context.Reset();
  text_.assign(text);
  tokens_.clear();
  RunCandidate best;
  bool all_blank = true;

  for (std::size_t at = 0; at < text_.size();) {
    const char byte = text_[at];
    if (IsBlank(byte)) {
      ++at;
      continue;
    }
    all_blank = false;
    // A code's digits are used up by MatchCode, so they are never scored as a run; only digits met
    // outside codes are.
    if (byte == '[')
      at = MatchCode(at, context);
    else if (IsDigit(byte))
      at = ScoreNumberRun(at, best);
    else
      ++at;
  }

  // Empty or all-blank text keeps no text and no tokens, which the check treats as an empty,
  // usable pattern.
  if (all_blank) {
    text_.clear();
    return;
  }
  // Every run scores at least 1, so any digit run qualifies once no Bates code is present.
  if (!HasToken(TokenKind::kBatesNumber) && !HasToken(TokenKind::kNoBatesNumber) && best.score > 0)
    PromoteRun(best, context);
  if (!HasToken(TokenKind::kBatesNumber)) return;

  // For "ABC 000123" the promoted run gives 123, so first becomes 123 and last 124 unless codes
  // gave them.
  const std::int64_t current = context.Number(TokenKind::kBatesNumber);
  if (!HasToken(TokenKind::kFirstBates)) context.SetNumber(TokenKind::kFirstBates, current);
  if (!HasToken(TokenKind::kLastBates)) {
    // A number read at the top of the range stays there rather than wrapping.
    const bool at_top = current == std::numeric_limits<std::int64_t>::max();
    context.SetNumber(TokenKind::kLastBates, at_top ? current : current + 1);
  }
}

std::size_t NamePattern::MatchCode(std::size_t start, NamePatternContext& context) {
  const std::string_view rest = std::string_view(text_).substr(start);
  for (const CodePrefix& prefix : kNumberedPrefixes) {
    if (rest.starts_with(prefix.text))
      return ParseCodeEnd(start, start + prefix.text.size(), prefix.kind, context);
  }
  if (rest.starts_with(kFileNameCode)) {
    const std::size_t end = start + kFileNameCode.size();
    AddToken(TokenKind::kFileName, start, end, 0);
    return end;
  }
  if (rest.starts_with(kNoBatesNumberCode)) {
    // The blanks after it go with it, so that a pattern starting with it renders no gap.
    std::size_t end = start + kNoBatesNumberCode.size();
    while (end < text_.size() && IsBlank(text_[end])) ++end;
    AddToken(TokenKind::kNoBatesNumber, start, end, 0);
    return end;
  }
  // An unknown "[" is literal; the scan resumes at the next byte.
  return start + 1;
}

std::size_t NamePattern::ParseCodeEnd(std::size_t start, std::size_t at, TokenKind kind,
                                      NamePatternContext& context) {
  // A prefix at the very end of the text adds nothing.
  if (at == text_.size()) return at;
  if (text_[at] == ']') {
    AddToken(kind, start, at + 1, 0);
    return at + 1;
  }
  // Any byte but a colon is passed over with the unfinished code.
  if (text_[at] != ':') return at + 1;

  const std::size_t digits_start = at + 1;
  const std::size_t digits_end = SkipDigits(text_, digits_start);
  // Digits without a closing "]" leave the code unfinished; the scan resumes just after them.
  if (digits_end == text_.size() || text_[digits_end] != ']') return digits_end;
  const std::size_t width = digits_end - digits_start;
  // "[bates-number:000100]" gives width 6 and sets the number 100; "[bates-number:]" adds a token
  // of width 0 and leaves the number alone.
  AddToken(kind, start, digits_end + 1, width);
  if (width > 0)
    context.SetNumber(kind, ReadDecimal(std::string_view(text_).substr(digits_start, width)));
  return digits_end + 1;
}

std::size_t NamePattern::ScoreNumberRun(std::size_t start, RunCandidate& best) const {
  const char before = start == 0 ? ' ' : text_[start - 1];
  const std::size_t end = SkipDigits(text_, start);
  const std::size_t length = end - start;

  // Six or seven digits score far above other lengths; a blank or the text's edge on either side
  // adds more than punctuation. "ABC 000123" at the end of the text scores 101 + 39 + 41 = 181.
  int score = length == 6 ? 101 : length == 7 ? 100 : 1;
  if (IsBlank(before))
    score += 39;
  else if (IsPunctuation(before))
    score += 20;
  if (end == text_.size() || IsBlank(text_[end]))
    score += 41;
  else if (IsPunctuation(text_[end]))
    score += 19;

  // ">=" lets the later of two equal runs win.
  if (score >= best.score) best = {score, start, length};
  return end;
}

void NamePattern::PromoteRun(const RunCandidate& run, NamePatternContext& context) {
  // The run's length is its width, so its leading zeros come back when rendered.
  AddToken(TokenKind::kBatesNumber, run.start, run.start + run.length, run.length);
  context.SetNumber(TokenKind::kBatesNumber,
                    ReadDecimal(std::string_view(text_).substr(run.start, run.length)));
}

void NamePattern::AddToken(TokenKind kind, std::size_t start, std::size_t end, std::size_t width) {
  const NamePatternToken token{kind, platform::saturating_narrow<std::uint32_t>(start),
                               platform::saturating_narrow<std::uint32_t>(end),
                               platform::saturating_narrow<std::int32_t>(width)};
  // Codes arrive in order; only a promoted run lands between them.
  const auto place = std::ranges::upper_bound(tokens_, token.start, {}, &NamePatternToken::start);
  tokens_.insert(place, token);
}

bool NamePattern::HasToken(TokenKind kind) const {
  return std::ranges::any_of(tokens_, [kind](const NamePatternToken& t) { return t.kind == kind; });
}

std::string NamePattern::Render(const NamePatternContext& context) const {
  std::string out;
  const std::string_view text = text_;
  std::size_t literal_start = 0;
  for (const NamePatternToken& token : tokens_) {
    out.append(text.substr(literal_start, token.start - literal_start));
    literal_start = token.end;
    // A token of any other kind renders as nothing.
    if (token.kind == TokenKind::kFileName)
      out.append(context.FileName());
    else if (IsNumberedKind(token.kind))
      AppendZeroPadded(out, {context.Number(token.kind), token.width});
  }
  // min keeps the offset valid if the last token's end lies past the text.
  out.append(text.substr(std::min(literal_start, text.size())));
  return out;
}

NumberFormat NamePattern::NumberFormatOf(std::int64_t value) const {
  const auto is_kind = [](TokenKind kind) {
    return [kind](const NamePatternToken& t) { return t.kind == kind; };
  };
  if (const auto bates = std::ranges::find_if(tokens_, is_kind(TokenKind::kBatesNumber));
      bates != tokens_.end())
    return {value, bates->width};
  // The page-number search runs from the back, so the last such token gives the width.
  const auto pages = tokens_ | std::views::reverse;
  if (const auto page = std::ranges::find_if(pages, is_kind(TokenKind::kPageNumber));
      page != pages.end())
    return {value, page->width};
  return {value, 0};
}

}  // namespace numdesk
