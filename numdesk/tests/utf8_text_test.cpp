/*
 * Checks the conversions between UTF-8 bytes and QString text. TextFromUtf8 must turn each
 * ill-formed part into exactly one replacement character, and Utf8FromText must write each
 * unpaired UTF-16 surrogate as one replacement sequence. Both directions must keep embedded NUL
 * characters.
 */
#include "resources/utf8_text.hpp"

#include <gtest/gtest.h>

namespace numdesk {
namespace {

TEST(Utf8Text, FromUtf8ReplacesEachIllFormedSubpartOnce) {
  struct Case {
    std::string_view utf8;
    std::u16string text;
  };
  for (const Case& c : {
           Case{"", u""},
           Case{"Bates caf\xC3\xA9 \xF0\x9F\x98\x80", u"Bates caf\u00E9 \U0001F600"},
           Case{std::string_view("a\0b", 3), std::u16string(u"a\0b", 3)},  // the view's length
           Case{"a\xE2\x82"
                "b",
                u"a\uFFFDb"},  // a truncated sequence is one error, not two
           Case{"a\xFF"
                "b",
                u"a\uFFFDb"},
           Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
       }) {
    // Streaming c.utf8 into the failure message names the failing case. The embedded-NUL case
    // keeps all three bytes because the string_view carries its own length.
    EXPECT_EQ(TextFromUtf8(c.utf8).toStdU16String(), c.text) << c.utf8;
  }
}

TEST(Utf8Text, ToUtf8WritesUnpairedSurrogatesAsReplacementCharacters) {
  EXPECT_EQ(Utf8FromText(QString::fromStdU16String(u"caf\u00E9 \U0001F600")),
            "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // The surrogates are in two positions: a lone high one before an ordinary letter, and a lone low
  // one at the very end. Each becomes its own replacement sequence.
  const QString lone = QString(u'a') + QChar(0xD800) + u'b' + QChar(0xDC00);
  EXPECT_EQ(Utf8FromText(lone),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(Utf8FromText(QString()), "");
}

}  // namespace
}  // namespace numdesk
