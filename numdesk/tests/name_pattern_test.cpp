#include "patterns/name_pattern.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parsed_pattern.hpp"

namespace numdesk {
namespace {

using K = TokenKind;
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

struct ParseCase {
  std::string text;
  std::vector<NamePatternToken> tokens;
  std::int64_t current;  // current Bates number after Parse
  std::int64_t first;    // first Bates number of the document
  std::int64_t last;     // last Bates number of the document
  std::string rendered;  // with the context that Parse filled
};

TEST(NamePatternParse, TokensNumbersAndRendering) {
  const std::vector<ParseCase> cases{
      {"", {}, 1, 1, 2, ""},
      {" \t\r\n\v\f", {}, 1, 1, 2, ""},
      {"ABC000123", {{K::kBatesNumber, 3, 9, 6}}, 123, 123, 124, "ABC000123"},
      {"Halvik vs. Halvik\r\n000001",
       {{K::kBatesNumber, 19, 25, 6}},
       1,
       1,
       2,
       "Halvik vs. Halvik\r\n000001"},
      {"[bates-number:0050]", {{K::kBatesNumber, 0, 19, 4}}, 50, 50, 51, "0050"},
      {"[bates-number]", {{K::kBatesNumber, 0, 14, 0}}, 1, 1, 2, "1"},
      {"[bates-number:]", {{K::kBatesNumber, 0, 15, 0}}, 1, 1, 2, "1"},
      // The code's blanks go with it and its digits are never promoted.
      {"[no-bates-number]  X7", {{K::kNoBatesNumber, 0, 19, 0}}, 1, 1, 2, "X7"},
      {"[first-bates:7][bates-number:3]",
       {{K::kFirstBates, 0, 15, 1}, {K::kBatesNumber, 15, 31, 1}},
       3,
       7,
       4,
       "73"},
      {"[first-page:07]-[last-page:9] [bates-number:5]",
       {{K::kFirstBates, 0, 15, 2}, {K::kLastBates, 16, 29, 1}, {K::kBatesNumber, 30, 46, 1}},
       5,
       7,
       9,
       "07-9 5"},
      // A digit run promoted between codes keeps the tokens in order.
      {"[page-number] 000042 [file-name]",
       {{K::kPageNumber, 0, 13, 0}, {K::kBatesNumber, 14, 20, 6}, {K::kFileName, 21, 32, 0}},
       42,
       42,
       43,
       "1 000042 "},
      // Beyond int64 a number stops at its largest value, and so does the one after it.
      {"99999999999999999999",
       {{K::kBatesNumber, 0, 20, 20}},
       kMax,
       kMax,
       kMax,
       "09223372036854775807"},
      {"[bates-number:99999999999999999999]",
       {{K::kBatesNumber, 0, 35, 20}},
       kMax,
       kMax,
       kMax,
       "09223372036854775807"},
  };
  for (const ParseCase& c : cases) {
    NamePatternContext context;
    context.SetDocument("/x/old.pdf", 900, 9, 9);
    NamePattern pattern;
    pattern.Parse(c.text, context);
    EXPECT_EQ(pattern.Tokens(), c.tokens) << c.text;
    EXPECT_EQ(context.Number(K::kBatesNumber), c.current) << c.text;
    EXPECT_EQ(context.Number(K::kFirstBates), c.first) << c.text;
    EXPECT_EQ(context.Number(K::kLastBates), c.last) << c.text;
    EXPECT_EQ(context.Number(K::kPageNumber), 1) << c.text;  // reset, not the old document's
    EXPECT_EQ(context.FileName(), "") << c.text;
    EXPECT_EQ(pattern.Render(context), c.rendered) << c.text;
  }
}

TEST(NamePatternParse, BlankTextIsEmptied) {
  ParsedPattern parsed("ABC1");
  auto& [pattern, context] = parsed;
  pattern.Parse(" \r\n ", context);
  EXPECT_EQ(pattern.Text(), "");
  EXPECT_TRUE(pattern.Tokens().empty());
  EXPECT_EQ(context, NamePatternContext());
}

TEST(NamePatternParse, CodeDigitsGoToTheirOwnNumber) {
  ParsedPattern parsed("[doc-number:3][bates-number]");
  auto& [pattern, context] = parsed;
  EXPECT_EQ(context.Number(K::kDocNumber), 3);
  pattern.Parse("[bates-count:0700][doc-count:12][page-count:9][page-number:4][last-bates:80]",
                context);
  EXPECT_EQ(context.Number(K::kBatesCount), 700);
  EXPECT_EQ(context.Number(K::kDocCount), 12);
  EXPECT_EQ(context.Number(K::kPageCount), 9);
  EXPECT_EQ(context.Number(K::kPageNumber), 4);
  EXPECT_EQ(context.Number(K::kLastBates), 80);
  // Without a Bates number the document's first and last stay as the reset left them.
  EXPECT_EQ(context.Number(K::kFirstBates), 1);
}

// Whatever is not a whole code stays literal text, and its digits are never scored.
TEST(NamePatternParse, MalformedCodesAreLiteral) {
  for (const std::string text : {
           "[bates-number",
           "[bates-number:12x]",
           "[bates-number:12",
           "[bates-number:",
           "[bates-number5]",  // the byte after a prefix is passed over with it
           "[Bates-Number]",
           "[file-name",
           "[no-bates-number",
           "[bates]",
       }) {
    ParsedPattern parsed(text);
    auto& [pattern, context] = parsed;
    EXPECT_TRUE(pattern.Tokens().empty()) << text;
    EXPECT_EQ(pattern.Render(context), text) << text;
  }
}

TEST(NamePatternParse, ScanGoesOnWhereAMalformedCodeStops) {
  struct Case {
    std::string text;
    std::vector<NamePatternToken> tokens;
  };
  for (const Case& c : {
           Case{"[bates-number:12x]3", {{K::kBatesNumber, 18, 19, 1}}},
           Case{"[bates-number:1[page-number]", {{K::kPageNumber, 15, 28, 0}}},
           Case{"[[bates-number]]", {{K::kBatesNumber, 1, 15, 0}}},
           Case{"[bates-number 123456", {{K::kBatesNumber, 14, 20, 6}}},
           Case{"[file-name:1]", {{K::kBatesNumber, 11, 12, 1}}},
       }) {
    ParsedPattern parsed(c.text);
    auto& [pattern, context] = parsed;
    EXPECT_EQ(pattern.Tokens(), c.tokens) << c.text;
  }
}

// The promoted run, by score: 101 for six digits, 100 for seven, else 1; +39 after a blank
// (or at the start), else +20 after punctuation; +41 before a blank (or at the end), else +19
// before punctuation. A later run wins a tie.
TEST(NamePatternParse, BestPlacedDigitRunBecomesTheBatesNumber) {
  struct Case {
    std::string text;
    std::uint32_t start;
    std::int32_t width;
    std::int64_t value;
  };
  for (const Case& c : {
           Case{"Vol 2 Halvik 000001", 13, 6, 1},    // 81 against 181
           Case{"12 34", 3, 2, 34},                  // 81 and 81
           Case{"1234567 123456", 8, 6, 123456},     // 180 against 181
           Case{"123456 1234567", 0, 6, 123456},     // 181 against 180
           Case{"a123456b 1", 1, 6, 123456},         // 101 against 81
           Case{"(123456) 12345678", 1, 6, 123456},  // 140 against 81
           Case{"x12 12", 4, 2, 12},                 // 1 against 81
           Case{"-1-x 7y", 5, 1, 7},                 // 40 and 40
           // 0xA0 is no blank here (it is in some locales): "12" scores 1 and loses to 40.
           Case{"\xA0"
                "12\xA0-1-",
                5, 1, 1},
           Case{"\xC3\xA9"
                "00012\xC3\xA9",
                2, 5, 12},
       }) {
    ParsedPattern parsed(c.text);
    auto& [pattern, context] = parsed;
    const std::vector<NamePatternToken> expected{
        {K::kBatesNumber, c.start, c.start + static_cast<std::uint32_t>(c.width), c.width}};
    EXPECT_EQ(pattern.Tokens(), expected) << c.text;
    EXPECT_EQ(context.Number(K::kBatesNumber), c.value) << c.text;
  }
}

TEST(NamePatternParse, NoPromotionBesideABatesOrNoBatesCode) {
  for (const std::string text : {"[bates-number] 000001", "000001 [no-bates-number]"}) {
    ParsedPattern parsed(text);
    auto& [pattern, context] = parsed;
    EXPECT_EQ(pattern.Tokens().size(), 1u) << text;
    EXPECT_EQ(context.Number(K::kBatesNumber), 1) << text;
  }
}

TEST(NamePatternRender, EveryKindReadsItsNumber) {
  NamePattern pattern;
  NamePatternContext scratch;
  pattern.Parse(
      "[bates-number:0000]|[bates-count]|[doc-number]|[doc-count]|[page-number:00]|"
      "[page-count]|[first-page]|[last-page]|[first-bates:000000]|[last-bates]|[file-name]|"
      "[no-bates-number] .",
      scratch);
  NamePatternContext context;
  context.SetNumber(K::kBatesCount, 950);
  context.SetNumber(K::kDocCount, 30);
  context.SetDocument("/cases/Exhibit A.tif", 120, 7, 12);
  context.NextPage();
  EXPECT_EQ(pattern.Render(context), "0121|950|12|30|02|7|120|126|000120|126|Exhibit A|.");
}

TEST(NamePatternRender, AdvancesWithTheContext) {
  ParsedPattern parsed("ABC000123");
  auto& [pattern, context] = parsed;
  context.NextPage();
  EXPECT_EQ(pattern.Render(context), "ABC000124");

  // Two codes of one kind render the same number, each in its own width.
  pattern.Parse("[page-number:01]-[page-number]", context);
  context.NextPage();
  EXPECT_EQ(pattern.Render(context), "02-2");
}

TEST(NamePattern, HasTokenAndNumberFormatOf) {
  struct Case {
    std::string text;
    std::int32_t width;
  };
  for (const Case& c : {
           Case{"[bates-number:0000]", 4},
           Case{"[bates-number:00][bates-number:0000]", 2},
           Case{"[page-number:000][bates-number:00]", 2},
           Case{"[page-number:00] [page-number:000]", 3},
           Case{"ABC000123", 6},
           Case{"[no-bates-number]x", 0},
           Case{"", 0},
       }) {
    ParsedPattern parsed(c.text);
    auto& [pattern, context] = parsed;
    const NumberFormat format = pattern.NumberFormatOf(77);
    EXPECT_EQ(format.value, 77) << c.text;
    EXPECT_EQ(format.width, c.width) << c.text;
  }

  ParsedPattern parsed("[file-name] [no-bates-number]");
  auto& [pattern, context] = parsed;
  EXPECT_TRUE(pattern.HasToken(K::kFileName));
  EXPECT_TRUE(pattern.HasToken(K::kNoBatesNumber));
  EXPECT_FALSE(pattern.HasToken(K::kBatesNumber));
  EXPECT_FALSE(pattern.HasToken(K::kPageNumber));
}

TEST(NamePattern, CopiesOwnTheirTextAndTokens) {
  NamePatternContext context;
  NamePattern original;
  original.Parse("A[page-number]", context);
  const NamePattern copy = original;
  original.Parse("B000001", context);
  EXPECT_EQ(copy.Text(), "A[page-number]");
  EXPECT_EQ(copy.Render(context), "A1");
}

}  // namespace
}  // namespace numdesk
