/*
 * Exercises NamePatternContext, the numbers and file name that a pattern's codes read. SetDocument
 * starts a document from its path, first Bates number, page count and document number; NextPage
 * and NextDocument then step the counters, and Reset returns to the default-constructed state.
 * Sums clamp at the int64 limits.
 */
#include "patterns/name_pattern_context.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t N(const NamePatternContext& context, TokenKind kind) { return context.Number(kind); }

TEST(NamePatternContext, ResetGivesOnesAndTwoForTheLastBatesNumber) {
  NamePatternContext context;
  context.SetDocument("/x/a.pdf", 50, 9, 4);
  context.SetNumber(TokenKind::kBatesCount, 80);
  context.Reset();
  // Walks every numbered kind by index; kind 7 alone is expected to read 2, the others 1.
  for (int kind = 0; kind < kNumberedKindCount; ++kind)
    EXPECT_EQ(N(context, static_cast<TokenKind>(kind)), kind == 7 ? 2 : 1) << kind;
  EXPECT_EQ(context.FileName(), "");
  EXPECT_EQ(context, NamePatternContext());
  // Kinds outside the numbered range throw std::out_of_range on both read and write.
  EXPECT_THROW((void)context.Number(TokenKind::kFileName), std::out_of_range);
  EXPECT_THROW(context.SetNumber(TokenKind::kNoBatesNumber, 3), std::out_of_range);
}

TEST(NamePatternContext, SetDocumentStartsTheDocumentAndKeepsTheRunNumbers) {
  NamePatternContext context;
  context.SetNumber(TokenKind::kBatesCount, 500);
  context.SetNumber(TokenKind::kDocCount, 12);
  context.NextPage();
  context.SetDocument("/home/u/Case files/Scan.PDF", 100, 5, 3);
  EXPECT_EQ(N(context, TokenKind::kBatesNumber), 100);
  EXPECT_EQ(N(context, TokenKind::kFirstBates), 100);
  // Last Bates is the first Bates number plus the page count minus one: 100 + 5 - 1 = 104. The
  // page number restarts at 1 even though NextPage ran earlier, while the run-wide counts survive.
  EXPECT_EQ(N(context, TokenKind::kLastBates), 104);
  EXPECT_EQ(N(context, TokenKind::kPageNumber), 1);
  EXPECT_EQ(N(context, TokenKind::kPageCount), 5);
  EXPECT_EQ(N(context, TokenKind::kDocNumber), 3);
  EXPECT_EQ(N(context, TokenKind::kBatesCount), 500);
  EXPECT_EQ(N(context, TokenKind::kDocCount), 12);
  EXPECT_EQ(context.FileName(), "Scan");

  context.NextPage();
  context.NextPage();
  context.NextDocument();
  // Two pages on, 100 becomes 102 and page 3; NextDocument raises only the document number.
  EXPECT_EQ(N(context, TokenKind::kBatesNumber), 102);
  EXPECT_EQ(N(context, TokenKind::kPageNumber), 3);
  EXPECT_EQ(N(context, TokenKind::kDocNumber), 4);
  EXPECT_EQ(N(context, TokenKind::kFirstBates), 100);
}

TEST(NamePatternContext, FileNameIsWhatFollowsTheLastSlash) {
  struct Case {
    std::string path;
    std::string file_name;
  };
  // The extension after the last dot is dropped unless that dot starts the name, as ".pdf" shows;
  // a trailing slash leaves an empty name.
  for (const Case& c : {
           Case{"/a/b/report.tiff", "report"},
           Case{"report.jpg", "report"},
           Case{"C:\\docs\\a.pdf", "C:\\docs\\a"},  // "\" is an ordinary byte in a Linux name
           Case{"/a/.pdf", ".pdf"},
           Case{"/a/dir/", ""},
           Case{"", ""},
       }) {
    NamePatternContext context;
    context.SetDocument(c.path, 1, 1, 1);
    EXPECT_EQ(context.FileName(), c.file_name) << c.path;
  }
}

// Numbers at the ends of the range stay there instead of overflowing.
TEST(NamePatternContext, NumbersStopAtTheEndsOfTheRange) {
  struct Case {
    std::int64_t first;
    std::int32_t page_count;
    std::int64_t last;
  };
  for (const Case& c : {
           // kMax - 2 + 5 - 1 would pass kMax, so it clamps there; zero pages give the first
           // number minus one, so 10 yields 9.
           Case{kMax - 2, 5, kMax},
           Case{kMax, 1, kMax},
           Case{kMin, 0, kMin},
           Case{kMin + 3, std::numeric_limits<std::int32_t>::min(), kMin},
           Case{10, 0, 9},
       }) {
    NamePatternContext context;
    context.SetDocument("a.pdf", c.first, c.page_count, 1);
    EXPECT_EQ(N(context, TokenKind::kLastBates), c.last) << c.first << " + " << c.page_count;
  }

  NamePatternContext context;
  context.SetDocument("a.pdf", kMax - 1, 3, kMax);
  // With the page number at kMax, NextPage takes Bates from kMax - 1 to kMax and then holds every
  // counter at the limit.
  context.SetNumber(TokenKind::kPageNumber, kMax);
  context.NextPage();
  EXPECT_EQ(N(context, TokenKind::kBatesNumber), kMax);
  context.NextPage();
  context.NextDocument();
  EXPECT_EQ(N(context, TokenKind::kBatesNumber), kMax);
  EXPECT_EQ(N(context, TokenKind::kPageNumber), kMax);
  EXPECT_EQ(N(context, TokenKind::kDocNumber), kMax);
}

}  // namespace
}  // namespace numdesk
