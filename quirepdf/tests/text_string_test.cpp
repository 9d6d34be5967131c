/*
 * Checks how UTF-8 text becomes PDF string bytes. `encode_text_string` gives PDFDocEncoding when
 * every character has a byte there, and UTF-16BE with an FE FF mark otherwise.
 * `pdf_doc_encode_char` maps a single code point, `pdf_doc_encode` fails on any character without
 * a byte, and `pdf_doc_encode_or` substitutes the given byte instead. File paths are kept byte for
 * byte.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cos/convert.hpp"
#include "cos/text_string.hpp"

namespace quirepdf::cos {
namespace {

TEST(TextString, PdfDocEncodingWhenEveryCharacterFits) {
  EXPECT_EQ(encode_text_string("Hello"), "Hello");
  EXPECT_EQ(encode_text_string(""), "");
  EXPECT_EQ(encode_text_string("A\u2013B"), "\x41\x85\x42");
  EXPECT_EQ(encode_text_string("\u20AC"), "\xA0");
  EXPECT_EQ(encode_text_string("Caf\u00E9"), "Caf\xE9");
}

// One character without a PDFDocEncoding byte switches the whole string to UTF-16BE, even
// characters that would fit. A character beyond the BMP takes a surrogate pair, four bytes.
TEST(TextString, Utf16BigEndianOtherwise) {
  EXPECT_EQ(encode_text_string("\u03A9"), std::string("\xFE\xFF\x03\xA9", 4));
  EXPECT_EQ(encode_text_string("\u00E9\u03A9"), std::string("\xFE\xFF\x00\xE9\x03\xA9", 6));
  EXPECT_EQ(encode_text_string("\x16"), std::string("\xFE\xFF\x00\x16", 4));
  EXPECT_EQ(encode_text_string("\U0001F600"), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
  const Object object = text_string_object("\u03A9");
  EXPECT_EQ(object.kind(), Object::Kind::ParensString);
  EXPECT_EQ(*object.as_string_bytes(), std::string("\xFE\xFF\x03\xA9", 4));
}

// Counts, over every BMP code point, which byte each maps to, proving the mapping one-to-one
// except for four bytes that no character reaches.
TEST(TextString, EveryByteButFourHasExactlyOneCharacter) {
  std::array<int, 256> characters_per_byte{};
  for (char32_t c = 0; c < 0x10000; ++c)
    if (auto byte = pdf_doc_encode_char(c)) ++characters_per_byte[*byte];
  for (int byte = 0; byte < 256; ++byte) {
    const bool has_none = byte == 0x16 || byte == 0x7F || byte == 0x9F || byte == 0xAD;
    EXPECT_EQ(characters_per_byte[static_cast<std::size_t>(byte)], has_none ? 0 : 1) << byte;
  }
  EXPECT_FALSE(pdf_doc_encode_char(U'\u00A0').has_value());
  EXPECT_FALSE(pdf_doc_encode_char(U'\u00AD').has_value());
  EXPECT_EQ(pdf_doc_encode_char(U'\u02D8'), 0x18);
  EXPECT_EQ(pdf_doc_encode_char(U'\u2122'), 0x92);
  EXPECT_EQ(pdf_doc_encode_char(U'\u017E'), 0x9E);
}

TEST(TextString, PdfDocEncodeStrictAndWithAStandIn) {
  struct Case {
    std::string utf8;
    std::optional<std::string> strict;
    std::string with_question_mark;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Caf\u00E9 \u2013 \u20AC", "Caf\xE9 \x85 \xA0", "Caf\xE9 \x85 \xA0"},
      {"a\u03A9b", std::nullopt, "a?b"},
      {"\x16", std::nullopt, "?"},
      {"a\xFF"
       "b",
       std::nullopt, "a?b"},            // an ill-formed byte
      {"\xE2\x82", std::nullopt, "?"},  // a truncated sequence is one stand-in
      {"\U0001F600!", std::nullopt, "?!"},
  };
  // The strict form gives nullopt on any failure. The lenient form writes one '?' per unmappable
  // character or ill-formed sequence, so a truncated sequence costs a single '?'.
  for (const Case& c : cases) {
    EXPECT_EQ(pdf_doc_encode(c.utf8), c.strict) << c.utf8;
    EXPECT_EQ(pdf_doc_encode_or(c.utf8, '?'), c.with_question_mark) << c.utf8;
  }
}

TEST(TextString, PathsKeepTheirBytes) {
  EXPECT_EQ(path_to_byte_string("/tmp/caf\xC3\xA9.pdf"), "/tmp/caf\xC3\xA9.pdf");
  // A byte that is no UTF-8 is still part of the name: replacing it would name another file.
  EXPECT_EQ(path_to_byte_string("a\xE9"
                                "b"),
            "a\xE9"
            "b");
}

}  // namespace
}  // namespace quirepdf::cos
