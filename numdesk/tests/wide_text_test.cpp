/*
 * Table-driven checks of Utf8ToWide and WideToUtf8 on std::string and std::u16string. Well-formed
 * text converts unchanged, embedded NULs included. Ill-formed UTF-8 and unpaired surrogates come
 * out as U+FFFD, with the number of replacements fixed per case.
 */
#include "text/wide_text.hpp"

#include <string>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

TEST(Utf8ToWide, ConvertsAndReplacesIllFormedSequences) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // Cases with a NUL are built with explicit lengths, because a plain literal would stop at the
  // first zero. Stray continuation bytes each give their own replacement, while a truncated
  // sequence gives only one.
  for (const Case& c : {
           Case{"", u""},
           Case{"Bates 001", u"Bates 001"},
           Case{"caf\xC3\xA9", u"caf\u00E9"},
           Case{"\xE2\x82\xAC", u"\u20AC"},
           Case{"\xF0\x9F\x98\x80", u"\U0001F600"},
           Case{std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
           Case{"a\xFF"
                "b",
                u"a\uFFFDb"},
           Case{"\xE2\x82", u"\uFFFD"},                  // truncated: one replacement
           Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate is not text
           Case{"\x80\x80", u"\uFFFD\uFFFD"},
       }) {
    // A failing case prints its raw input bytes.
    EXPECT_EQ(Utf8ToWide(c.utf8), c.utf16) << c.utf8;
  }
}

TEST(WideToUtf8, ConvertsAndReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  // The last case puts a low surrogate before a high one. In that order they form no pair, and the
  // trailing high surrogate has nothing after it, so each is replaced on its own.
  for (const Case& c : {
           Case{u"", ""},
           Case{u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
           Case{u"\U0001F600", "\xF0\x9F\x98\x80"},
           Case{std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
           Case{std::u16string{u'x', char16_t{0xD800}}, "x\xEF\xBF\xBD"},
           // Text has no lone-surrogate bytes: U+DC80 is a fault, not the byte 0x80.
           Case{std::u16string{char16_t{0xDC80}, u'y'}, "\xEF\xBF\xBDy"},
           Case{std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
       }) {
    EXPECT_EQ(WideToUtf8(c.utf16), c.utf8);
  }
}

}  // namespace
}  // namespace numdesk
