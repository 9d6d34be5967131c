#include "text/decimal_text.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace numdesk {
namespace {

struct ParseCase {
  std::string text;
  double value;  // when accepted
  bool accepted;
};

TEST(ParseDecimal, AcceptsPlainDecimalsWithBlanksAroundAndRefusesTheRest) {
  const ParseCase cases[] = {
      {"0.2", 0.2, true},
      {"10", 10, true},
      {"  +1.5e1\t\r\n", 15, true},
      {"-3", -3, true},
      {".5", 0.5, true},
      {"5.", 5, true},
      {"1E-2", 0.01, true},
      {"1e-999", 0, true},  // too small for a double: zero
      {"0.000e99999", 0, true},
      {"", 0, false},
      {"   ", 0, false},
      {"abc", 0, false},
      {"nan", 0, false},
      {"NaN", 0, false},
      {"inf", 0, false},
      {"-infinity", 0, false},
      {"1e999", 0, false},  // too large for a double
      {"1e", 0, false},
      {"1e+", 0, false},
      {".", 0, false},
      {"+-1", 0, false},
      {"0x10", 0, false},
      {"1,5", 0, false},
      {"1 2", 0, false},
      {"12abc", 0, false},
      {"\xc2\xa0"
       "1",
       0, false},  // a no-break space is no blank
      {std::string("1\0", 2), 0, false},
  };
  for (const ParseCase& test : cases) {
    const auto parsed = ParseDecimal(test.text);
    ASSERT_EQ(parsed.has_value(), test.accepted) << '"' << test.text << '"';
    if (test.accepted)
      EXPECT_EQ(*parsed, test.value) << test.text;
    else
      EXPECT_EQ(parsed.error(), NumberRefusal::kNotANumber) << test.text;
  }
}

// A value that overflows only at its digits' count, not by its exponent, is still too large,
// and a tiny one written with many digits still underflows to zero.
TEST(ParseDecimal, TellsOverflowFromUnderflowByWhereTheFirstDigitStands) {
  EXPECT_FALSE(ParseDecimal("1" + std::string(400, '0')).has_value());
  EXPECT_FALSE(ParseDecimal("1" + std::string(400, '0') + "e-5").has_value());
  EXPECT_EQ(ParseDecimal("0." + std::string(400, '0') + "1").value_or(-1), 0);
  EXPECT_EQ(ParseDecimal("0." + std::string(400, '0') + "1e10").value_or(-1), 0);
}

TEST(ParseDecimalInRange, BoundsAreInclusiveAndRefusalsKeepTheirKind) {
  const struct {
    const char* text;
    std::expected<double, NumberRefusal> expected;
  } cases[] = {
      {"0", 0.0},
      {"100", 100.0},
      {"-0", -0.0},
      {"100.5", std::unexpected(NumberRefusal::kOutOfRange)},
      {"-0.001", std::unexpected(NumberRefusal::kOutOfRange)},
      {"1e3", std::unexpected(NumberRefusal::kOutOfRange)},
      {"abc", std::unexpected(NumberRefusal::kNotANumber)},
      {"1e999", std::unexpected(NumberRefusal::kNotANumber)},
  };
  for (const auto& test : cases)
    EXPECT_EQ(ParseDecimalInRange(test.text, 0, 100), test.expected) << test.text;
}

// strtod in the C locale is the independent reader: every text reads back as its value.
TEST(ShortestDecimalText, IsTheShortestTextThatReadsBackExactly) {
  EXPECT_EQ(ShortestDecimalText(0.2), "0.2");
  EXPECT_EQ(ShortestDecimalText(10), "10");
  EXPECT_EQ(ShortestDecimalText(100), "100");
  EXPECT_EQ(ShortestDecimalText(1.0 / 3), "0.3333333333333333");
  for (const double value : {0.2, 10.0, 0.1 + 0.2, 1e-7, 12.75, 1e20, 5e-324}) {
    const std::string text = ShortestDecimalText(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    EXPECT_EQ(ParseDecimal(text).value_or(NAN), value) << text;
  }
}

}  // namespace
}  // namespace numdesk
