/*
 * Tests the ASCII case helpers over every byte value and some UTF-16 units. Only A to Z are
 * folded, and comparison and suffix checks treat all other bytes, including UTF-8 sequences, as
 * distinct.
 */
#include "platform/ascii_case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(AsciiCase, OnlyAToZFold) {
  std::string folded;
  // Every byte value is folded first and the results are checked afterwards, so one failing byte
  // does not hide the others.
  for (int c = 0; c < 256; ++c) folded += ascii_lower(static_cast<char>(c));
  for (int c = 0; c < 256; ++c) {
    const char expected = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    EXPECT_EQ(folded[static_cast<std::size_t>(c)], expected) << "byte " << c;
  }
  // UTF-16 units: Latin-1 and other letters keep their case.
  EXPECT_EQ(ascii_lower(u'Q'), u'q');
  // É is a Latin-1 letter just outside the ASCII range and must keep its case.
  EXPECT_EQ(ascii_lower(u'\u00C9'), u'\u00C9');
  EXPECT_EQ(ascii_lower(u'\uFF21'), u'\uFF21');  // fullwidth A
}

TEST(AsciiCase, EqualAndEndsWith) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  for (const Case& c : {
           Case{"\\\\.\\PIPE\\", "\\\\.\\pipe\\", true},
           Case{"", "", true},
           Case{"@[`{", "@[`{", true},
           Case{"@", "`", false},  // 0x40 and 0x60 differ only in the case bit
           Case{"[", "{", false},
           Case{"\xC3\x89", "\xC3\xA9", false},  // É and é stay apart
           Case{"pdf", "pdfs", false},
       }) {
    EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
    // Both argument orders are checked, so the comparison must give the same answer either way
    // round.
    EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " ~ " << c.a;
  }
  EXPECT_TRUE(ends_with_ignoring_ascii_case("Scan.TIFF", ".tiff"));
  // An empty suffix matches any string.
  EXPECT_TRUE(ends_with_ignoring_ascii_case("a.pdf", ""));
  EXPECT_TRUE(ends_with_ignoring_ascii_case(".PDF", ".pdf"));
  // A string shorter than the suffix never matches, even when what it has equals the suffix's
  // tail.
  EXPECT_FALSE(ends_with_ignoring_ascii_case("pdf", ".pdf"));
  EXPECT_FALSE(ends_with_ignoring_ascii_case("a.pdf.txt", ".pdf"));
}

}  // namespace
}  // namespace platform
