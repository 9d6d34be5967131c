/*
 * Tests the name choices offered from a Bates pattern: DocumentNameChoices and PageNameChoices
 * each return numbered choices built from a parsed sample text and its context. CleanFileNameText,
 * LineSpanOf, LineHasOtherText and CollapseLines are checked on their own. Each case parses its
 * text through ParsedPattern, so the Bates token, its width and its value come from NamePattern's
 * parse. The offered document names are then parsed again and rendered against another document's
 * context.
 */
#include "patterns/pattern_choices.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parsed_pattern.hpp"

#include "patterns/line_text.hpp"

namespace numdesk {
namespace {

using Choices = std::vector<PatternChoice>;

}  // namespace

// gtest finds this printer by argument-dependent lookup, so it sits in numdesk beside
// PatternChoice, outside the anonymous namespace, where that lookup would not see it.
void PrintTo(const PatternChoice& choice, std::ostream* out) {
  *out << '{' << choice.id << ", \"" << choice.pattern << "\"}";
}

namespace {

// These are choices 1 and 2 for the six-digit sample "000001": the first-bates code keeps the
// Bates width, and the range's last-bates is 000002 because the parsed context's last is one past
// its first.
const std::string kFirst1 = "[no-bates-number][first-bates:000001]";
const std::string kRange1 = kFirst1 + "-[last-bates:000002]";

// The Bates page's sample text: the number stands alone on its line.
TEST(PatternChoices, SampleTextOnTwoLines) {
  for (const std::string text :
       {"Halvik vs. Halvik\r\n000001", "Halvik vs. Halvik\n000001", "Halvik vs. Halvik\r000001"}) {
    // CRLF, LF and CR give the same choices; the lines are collapsed to one space in choice 7, and
    // choices 3 to 6 are absent because the number's line holds nothing else.
    const ParsedPattern bates(text);
    EXPECT_EQ(DocumentNameChoices(bates.pattern, bates.context),
              (Choices{{0, ""}, {1, kFirst1}, {2, kRange1}, {7, "Halvik vs. Halvik 000001"}}))
        << text;
    EXPECT_EQ(PageNameChoices(bates.pattern, bates.context),
              (Choices{{0, ""}, {1, "000001"}, {3, "Halvik vs. Halvik 000001"}}))
        << text;
  }
}

TEST(PatternChoices, SampleTextOnOneLine) {
  const ParsedPattern bates("Halvik vs. Halvik 000001");
  // On one line, choices 3 and 4 put the text before the code and choices 5 and 6 put it after,
  // keeping the blank at the seam.
  EXPECT_EQ(DocumentNameChoices(bates.pattern, bates.context),
            (Choices{{0, ""},
                     {1, kFirst1},
                     {2, kRange1},
                     {3, "Halvik vs. Halvik " + kFirst1},
                     {4, "Halvik vs. Halvik " + kRange1},
                     {5, kFirst1 + " Halvik vs. Halvik "},
                     {6, kRange1 + " Halvik vs. Halvik "},
                     {7, "Halvik vs. Halvik 000001"}}));
  // Page choices 2 and 3 are the same here because the number's line is the whole text.
  EXPECT_EQ(PageNameChoices(bates.pattern, bates.context),
            (Choices{{0, ""},
                     {1, "000001"},
                     {2, "Halvik vs. Halvik 000001"},
                     {3, "Halvik vs. Halvik 000001"}}));
}

// Bad bytes leave the text around the number, codes keep theirs, and the line's own blanks
// and the other lines stay out.
TEST(PatternChoices, TextAroundTheNumberIsCleanedForFileNames) {
  // The number's line is trimmed to "PRE-<[bates-number:0042]> /end". Cleaning drops '<', '>' and
  // '/' from the text around the code, and the "Exhibit" and "footer" lines stay out of choices 3
  // to 6.
  const ParsedPattern bates("Exhibit: A\r\n  PRE-<[bates-number:0042]> /end  \r\nfooter");
  const std::string first = "[no-bates-number][first-bates:0042]";
  const std::string range = first + "-[last-bates:0043]";
  EXPECT_EQ(DocumentNameChoices(bates.pattern, bates.context),
            (Choices{{0, ""},
                     {1, first},
                     {2, range},
                     {3, "PRE-" + first + " end"},
                     {4, "PRE-" + range + " end"},
                     {5, first + " PRE- end"},
                     {6, range + " PRE- end"},
                     {7, "Exhibit: A PRE-<[bates-number:0042]> /end   footer"}}));
  EXPECT_EQ(PageNameChoices(bates.pattern, bates.context),
            (Choices{{0, ""},
                     {1, "[bates-number:0042]"},
                     {2, "PRE-<[bates-number:0042]> /end"},
                     {3, "Exhibit: A PRE-<[bates-number:0042]> /end   footer"}}));

  const ParsedPattern coded("[doc-number:01]/x 000001|");
  // Over the whole 25-byte text, '/' and '|' are dropped, while the whole code keeps its ':'.
  EXPECT_EQ(CleanFileNameText(coded.pattern, 0, coded.pattern.Text().size()),
            "[doc-number:01]x 000001");
  // A code cut by the range is text like any other.
  EXPECT_EQ(CleanFileNameText(coded.pattern, 0, 14), "[doc-number01");
  // Offset 15 is the '/', and an end of 99, past the text, gives the same tail as an end at its
  // size.
  EXPECT_EQ(CleanFileNameText(coded.pattern, 15, 99), "x 000001");
}

// Text after the number only: no choices 5 and 6, whose text would start at the number.
TEST(PatternChoices, NothingBeforeTheNumber) {
  const ParsedPattern bates("[bates-number:00007] of [bates-count]");
  const std::string first = "[no-bates-number][first-bates:00007]";
  // The width 5 of "00007" carries into both codes, and the last number is 00008.
  const std::string range = first + "-[last-bates:00008]";
  EXPECT_EQ(DocumentNameChoices(bates.pattern, bates.context),
            (Choices{{0, ""},
                     {1, first},
                     {2, range},
                     {3, first + " of [bates-count]"},
                     {4, range + " of [bates-count]"},
                     {7, "[bates-number:00007] of [bates-count]"}}));
}

// With no Bates token, only the empty choice and one custom choice are offered: 7 for documents
// and 3 for pages.
TEST(PatternChoices, WithoutABatesNumber) {
  struct Case {
    std::string text;
    std::string document_custom;
    std::string page_custom;
  };
  for (const Case& c : {
           // In case 2, the line with the no-bates code becomes the document's custom choice. In
           // case 3, that line, trimmed of its blanks, becomes the page's custom choice, and the
           // document's is "[file-name]".
           Case{"plain", "[first-number]-[last-number]", "[bates-number]"},
           Case{"[no-bates-number]Report [file-name] v2\r\nmore",
                "[no-bates-number]Report [file-name] v2", "[bates-number]"},
           Case{"Top\n [no-bates-number]p. [page-number] \n[file-name]", "[file-name]",
                "[no-bates-number]p. [page-number]"},
       }) {
    const ParsedPattern bates(c.text);
    EXPECT_EQ(DocumentNameChoices(bates.pattern, bates.context),
              (Choices{{0, ""}, {7, c.document_custom}}))
        << c.text;
    EXPECT_EQ(PageNameChoices(bates.pattern, bates.context), (Choices{{0, ""}, {3, c.page_custom}}))
        << c.text;
  }
}

// An offered name, parsed on its own, numbers a document from its first to its last page in
// the Bates text's width.
TEST(PatternChoices, OfferedNamesRenderTheDocumentsRange) {
  const ParsedPattern bates("Halvik vs. Halvik 000001");
  NamePatternContext run = bates.context;
  // The run starts at Bates 40 and has 12 pages, so its last Bates number is 51.
  run.SetDocument("/cases/scan.pdf", 40, 12, 3);
  std::vector<std::string> rendered;
  for (const PatternChoice& choice : DocumentNameChoices(bates.pattern, bates.context)) {
    NamePatternContext scratch;
    NamePattern name;
    // Parsing into a scratch context leaves run untouched, since Parse resets the context it is
    // given.
    name.Parse(choice.pattern, scratch);
    rendered.push_back(name.Render(run));
  }
  EXPECT_EQ(rendered, (std::vector<std::string>{
                          "", "000040", "000040-000051", "Halvik vs. Halvik 000040",
                          "Halvik vs. Halvik 000040-000051", "000040 Halvik vs. Halvik ",
                          "000040-000051 Halvik vs. Halvik ", "Halvik vs. Halvik 000040"}));
}

// The span is the token's line with its blanks trimmed at both ends, as byte offsets into the
// whole text. LineHasOtherText holds once anything but the token is left, as with the "-A" in case
// 4.
TEST(LineSpan, TrimsTheTokensLineOfBlanks) {
  struct Case {
    std::string text;
    std::size_t start;
    std::size_t end;
    bool other_text;
  };
  for (const Case& c : {
           Case{"000001", 0, 6, false},
           Case{"a\n \t000001 \r\nb", 4, 10, false},
           Case{"x 000001 y\nz", 0, 10, true},
           Case{"x\r\n000001-A  ", 3, 11, true},
           Case{"\n\n000001", 2, 8, false},
       }) {
    ParsedPattern parsed(c.text);
    auto& [pattern, context] = parsed;
    ASSERT_EQ(pattern.Tokens().size(), 1u) << c.text;
    const NamePatternToken& token = pattern.Tokens().front();
    const LineSpan span = LineSpanOf(c.text, token);
    EXPECT_EQ(span.start, c.start) << c.text;
    EXPECT_EQ(span.end, c.end) << c.text;
    EXPECT_EQ(LineHasOtherText(c.text, token), c.other_text) << c.text;
  }
}

// Each run of line breaks, together with the blanks after it, becomes one space. Blanks before a
// break stay, a break at the end is dropped, and one at the start still gives a space.
TEST(CollapseLines, JoinsLinesWithOneSpace) {
  struct Case {
    std::string text;
    std::string collapsed;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"a\tb  c", "a\tb  c"},
           Case{"a\r\nb", "a b"},
           Case{"a  \n  b", "a   b"},
           Case{"a\n\n\r\n \t b", "a b"},
           Case{"a\n", "a"},
           Case{"\nb", " b"},
           Case{"\r\n\xC3\xA9", " \xC3\xA9"},
       }) {
    EXPECT_EQ(CollapseLines(c.text), c.collapsed) << c.text;
  }
}

}  // namespace
}  // namespace numdesk
