#pragma once
// Whether a pattern can name documents, and whether a starting-number text can number pages.
#include "patterns/name_pattern.hpp"

namespace numdesk {

enum class NamePatternCheckResult {
  kUsable = 0,
  // The pattern's literal text holds a character that no file name may hold.
  kBadCharacter = 1,
  // No code tells the documents apart (bates-number, doc-number, first, last or file-name).
  kNoDistinguishingCode = 2,
};

struct NamePatternCheck {
  NamePatternCheckResult result = NamePatternCheckResult::kUsable;
  // The first bad character of the literal text, for kBadCharacter.
  char bad_character = '\0';
};

// An empty pattern is usable: the documents keep their names.
NamePatternCheck CheckNamePattern(const NamePattern& pattern);

// Whether the Bates text gives a number to count from (a bates-number code or a run of
// digits), or says with "[no-bates-number]" that it has none. Any other text would stamp
// the same words on every page.
bool HasStartingNumber(const NamePattern& bates);

}  // namespace numdesk
