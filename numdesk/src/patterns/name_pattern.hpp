#pragma once
// A name pattern: literal UTF-8 text with codes in square brackets that stand for the numbers
// of a run, the document's file name, or the absence of a Bates number. Offsets count bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/name_pattern_context.hpp"
#include "patterns/number_format.hpp"
#include "patterns/token_kind.hpp"

namespace numdesk {

// One code occurrence, or a run of digits promoted to the Bates number.
struct NamePatternToken {
  TokenKind kind = TokenKind::kBatesNumber;
  // The code's "[" or the run's first digit.
  std::uint32_t start = 0;
  // One past the code's "]" (for "[no-bates-number]", past the blanks that follow it).
  std::uint32_t end = 0;
  // Digits written after the code's colon, or the length of a promoted run; else 0.
  std::int32_t width = 0;

  friend bool operator==(const NamePatternToken&, const NamePatternToken&) = default;
};

class NamePattern {
 public:
  // Takes the text and resets the context, then stores the numbers that codes give, or the
  // value of the promoted digit run. Never fails: what is not a well-formed code is literal.
  void Parse(std::string_view text, NamePatternContext& context);

  bool HasToken(TokenKind kind) const;
  std::string Render(const NamePatternContext& context) const;
  // The value with the pattern's number width: that of the first bates-number token, else of
  // the last page-number token, else 0.
  NumberFormat NumberFormatOf(std::int64_t value) const;

  const std::string& Text() const { return text_; }
  // In order of start; no two overlap.
  const std::vector<NamePatternToken>& Tokens() const { return tokens_; }

 private:
  // The best-placed digit run so far; the one with the highest score, the later on a tie.
  struct RunCandidate {
    int score = 0;
    std::size_t start = 0;
    std::size_t length = 0;
  };

  // At a "[": adds the code that starts there, if any; returns where the scan goes on.
  std::size_t MatchCode(std::size_t start, NamePatternContext& context);
  // Just after a matched prefix: the "]" or the colon, digits and "]" that finish the code.
  std::size_t ParseCodeEnd(std::size_t start, std::size_t at, TokenKind kind,
                           NamePatternContext& context);
  // At the first digit of a run: scores it against `best`; returns the offset after the run.
  std::size_t ScoreNumberRun(std::size_t start, RunCandidate& best) const;
  void PromoteRun(const RunCandidate& run, NamePatternContext& context);
  void AddToken(TokenKind kind, std::size_t start, std::size_t end, std::size_t width);

  std::vector<NamePatternToken> tokens_;
  std::string text_;
};

}  // namespace numdesk
