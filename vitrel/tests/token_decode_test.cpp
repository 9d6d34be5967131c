/*
 * Tests the token decoders ParseReal, DecodeName, DecodeString and TruncateToInt from fixed cases,
 * against strtod as a reference, and as inverses of WriteString and WriteName. Each decoder takes
 * a string_view, and the substring cases check that no byte past the view's end is read, even when
 * the following bytes would continue a number or an escape.
 */
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "vitrel/cosconv.hpp"
#include "vitrel/token_decode.hpp"

namespace Cos {
namespace {

TEST(CosParseReal, ReadsTheLeadingNumberAsStrtodDoes) {
  // strtod on a terminated copy (this test runs in the C locale) is the reference.
  const char* texts[] = {"12",  "  -3.5xyz", "",          "abc",      "+4",        "1e3",
                         ".5",  "-.5",       "1e400",     "-1e400",   "1e-400",    "--1",
                         "+-1", "0.000001",  "7.",        "\t\n 42 ", "1e",        "1e+",
                         "-0",  "inf",       "-infinity", "2.5e-3",   "1234.56789"};
  for (const char* text : texts) {
    // Literals are NUL-terminated, so strtod sees the same bytes; "", "abc" and "--1" give 0, and
    // "1e400" gives infinity.
    const double expected = std::strtod(text, nullptr);
    const double actual = ParseReal(text);
    EXPECT_EQ(actual, expected) << '"' << text << '"';
    // EXPECT_EQ treats -0 and 0 as equal, so the sign is checked on its own for "-0".
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << '"' << text << '"';
  }
  // NaN never equals itself, so it is checked apart from the loop.
  EXPECT_TRUE(std::isnan(ParseReal("nan")));
}

TEST(CosParseReal, StopsAtTheEndOfItsBytes) {
  const std::string buffer = "12345";
  EXPECT_EQ(ParseReal(std::string_view(buffer).substr(0, 2)), 12);
  EXPECT_EQ(ParseReal(std::string_view(buffer).substr(0, 0)), 0);
  const std::string exponent = "2e17";
  // The view "2e1" gives 20, not 2e17.
  EXPECT_EQ(ParseReal(std::string_view(exponent).substr(0, 3)), 2e1);
}

TEST(CosDecodeName, NumberSignEscapes) {
  const struct {
    std::string text;
    std::string name;
  } cases[] = {
      {"/A#20B", "A B"},
      {"/A", "A"},
      {"/", ""},
      {"", ""},
      {"/Type", "Type"},
      {"/#2f#2F", "//"},
      {"/#4g", "\x04"},  // the third byte goes with the escape
      {"/#zzA", std::string("\0A", 2)},
      {"/A#4", "A\x04"},  // cut-off escapes read what is there
      {"/A#", std::string("A\0", 2)},
  };
  // As the cases show, a leading "/" is dropped and "#" consumes the next two bytes if present,
  // its value built only from hex digits before the first other byte: "#4g" gives 0x04 and "#zz"
  // gives 0.
  for (const auto& c : cases) EXPECT_EQ(DecodeName(c.text), c.name) << c.text;
  const std::string longer = "/A#41";
  // The view ends before the "1", so the escape reads only "4".
  EXPECT_EQ(DecodeName(std::string_view(longer).substr(0, 4)), "A\x04");
}

TEST(CosDecodeString, Escapes) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"(a\\101b)", "aAb"},
      {"(a\\53)", "a+"},  // octal escapes have one to three digits
      {"(\\1ab)",
       "\x01"
       "ab"},
      {"(\\0)", std::string("\0", 1)},
      {"(\\1234)", "S4"},
      {"(\\777)", "\xFF"},
      {"(ab\\\r\ncd)", "abcd"},
      {"(ab\\\rcd)", "abcd"},
      {"(ab\\\ncd)", "abcd"},
      {"(ab\\\n\ncd)", "ab\ncd"},
      {"(\\(\\)\\\\)", "()\\"},
      {"(\\b\\f\\n\\r\\t)", "\b\f\n\r\t"},
      {"(\\q\\8)", "q8"},
      {"(a\\)", "a)"},
      {"(plain)", "plain"},
      {"()", ""},
      {"(", ""},
      {"", ""},
  };
  // Octal escapes take at most three digits, so "\1234" is octal 123 ('S') then '4', and "\777"
  // keeps only the low byte 0xFF. A backslash before CR, LF or CRLF removes just that one line
  // end, an unknown escape keeps only its character, and an unclosed string reads to the end.
  for (const auto& c : cases) EXPECT_EQ(DecodeString(c.text), c.bytes) << c.text;
  const std::string longer = "(ab\\101)";
  EXPECT_EQ(DecodeString(std::string_view(longer).substr(0, 6)), "ab\x01");
}

TEST(CosDecodeString, GivesBackWhatWriteStringWrote) {
  // A fixed seed makes the 5000 random strings the same on every run.
  std::mt19937 random(4114);
  std::uniform_int_distribution<int> length(0, 48);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 5000; ++i) {
    std::string bytes(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    std::ostringstream out;
    WriteString(bytes, out);
    ASSERT_EQ(DecodeString(out.str()), bytes) << out.str();
  }
}

TEST(CosDecodeName, GivesBackWhatWriteNameWrote) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  std::ostringstream out;
  // Every byte, NUL, "#" and "/" included, must survive the round trip.
  WriteName(every_byte, out);
  EXPECT_EQ(DecodeName(out.str()), every_byte);
}

TEST(CosTruncateToInt, TowardZeroAndSaturated) {
  const struct {
    double value;
    std::int32_t result;
  } cases[] = {
      {2.75, 2},
      {-2.75, -2},
      {-3, -3},
      {0.0, 0},
      {2147483647.9, INT32_MAX},
      {-2147483648.9, INT32_MIN},
      {3e9, INT32_MAX},
      {-3e9, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // Fractions are cut toward zero, values beyond the int32 range or infinite saturate to its ends,
  // and NaN gives 0.
  for (const auto& c : cases) EXPECT_EQ(TruncateToInt(c.value), c.result) << c.value;
}

}  // namespace
}  // namespace Cos
