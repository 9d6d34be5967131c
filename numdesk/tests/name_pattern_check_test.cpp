/*
 * Runs pattern texts through ParsedPattern and checks what CheckNamePattern reports: whether the
 * pattern holds a code that tells names apart, and otherwise the first literal character that a
 * file name may not hold, or '\0' when there is none.
 */
#include "patterns/name_pattern_check.hpp"

#include <string>

#include <gtest/gtest.h>

#include "parsed_pattern.hpp"

namespace numdesk {
namespace {

using R = NamePatternCheckResult;

TEST(CheckNamePattern, NeedsADistinguishingCodeAndNoBadLiteralCharacter) {
  struct Case {
    std::string text;
    R result;
    char bad;
  };
  for (const Case& c : {
           Case{"", R::kUsable, '\0'},
           Case{"   ", R::kUsable, '\0'},  // blanks only parse to an empty pattern
           Case{"[page-number]", R::kNoDistinguishingCode, '\0'},
           Case{"a<b", R::kNoDistinguishingCode, '\0'},  // the code check comes first
           Case{"[bates-count][doc-count][page-count] [no-bates-number]", R::kNoDistinguishingCode,
                '\0'},
           Case{"A:B[file-name]", R::kBadCharacter, ':'},
           Case{"[file-name]|x<", R::kBadCharacter, '|'},
           Case{"[page-count:1]/[last-page]", R::kBadCharacter, '/'},
           Case{"Tab\there 000001", R::kBadCharacter, '\t'},
           Case{"[first-bates]\n", R::kBadCharacter, '\n'},
           Case{"[bates-number]", R::kUsable, '\0'},
           Case{"[doc-number:01] *?", R::kUsable, '\0'},
           // Colons inside codes and the blanks that "[no-bates-number]" swallows are no text.
           Case{"[no-bates-number]\t\r\n[first-bates:0001]", R::kUsable, '\0'},
           Case{"caf\xC3\xA9 [last-bates]", R::kUsable, '\0'},
       }) {
    // Where two bad characters appear, as in "[file-name]|x<", the earlier one is expected; '*'
    // and '?' pass as literals.
    ParsedPattern parsed(c.text);
    // Only the pattern half of the parsed pair is checked; the context goes unused.
    auto& [pattern, context] = parsed;
    const NamePatternCheck check = CheckNamePattern(pattern);
    EXPECT_EQ(check.result, c.result) << c.text;
    EXPECT_EQ(check.bad_character, c.bad) << c.text;
  }
}

}  // namespace
}  // namespace numdesk
