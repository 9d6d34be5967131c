/*
 * Checks the UTF-8 helpers: utf8_lossy swaps each maximal invalid subpart for one replacement
 * sequence, is_valid_utf8 accepts only well-formed text, and bytes_to_utf16 with utf16_to_bytes
 * give back any byte string, valid or not.
 */
#include "platform/utf8.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  // r is what each maximal invalid subpart becomes, so a case expects one r per subpart:
  // "\xC0\xAF" gives two, while the truncated "\xE2\x82" gives only one.
  const std::string r = "\xEF\xBF\xBD";
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{std::string("\xFE\xFF\x00\x41", 4), r + r + std::string("\0A", 2)},
           Case{"caf\xC3\xA9", "caf\xC3\xA9"},
           Case{"\xE2\x82", r},  // truncated three-byte sequence: one subpart
           Case{"\xE2\x82x", r + "x"},
           Case{"\xED\xA0\x80", r + r + r},  // an encoded surrogate is three errors
           Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
           Case{"\xC0\xAF", r + r},
       }) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
  }
}

TEST(Utf8, Validity) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
  EXPECT_FALSE(is_valid_utf8("a\xFF"));
}

TEST(Utf8, PathBytesSurviveTheTripThroughUtf16) {
  for (const std::string& bytes : {std::string("r\xC3\xA9sum\xC3\xA9.pdf"),
                                   std::string("a\xFF"
                                               "b"),
                                   std::string("\xE2\x82"), std::string("\xED\xA0\x80"),
                                   std::string("\xF0\x9F\x98\x80\x80"), std::string("\x80\x80")}) {
    // Each byte string, whether valid, truncated or holding stray bytes, must come back unchanged
    // from UTF-16.
    EXPECT_EQ(utf16_to_bytes(bytes_to_utf16(bytes)), bytes);
  }
  // A stray byte becomes a lone unit of its own, here 0xFF as 0xDCFF, which the return trip maps
  // back to that byte.
  EXPECT_EQ(bytes_to_utf16("a\xFF"), (std::u16string{u'a', char16_t{0xDCFF}}));
  EXPECT_EQ(bytes_to_utf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  // A lone surrogate that no byte maps to has no bytes of its own.
  EXPECT_EQ(utf16_to_bytes(std::u16string{char16_t{0xD800}}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace platform
