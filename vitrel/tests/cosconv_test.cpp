/*
 * Checks the text that the Cos writers produce for reals, integers, names, literal strings,
 * cross-reference entries and matrices, mostly through tables of inputs and expected text. Reals
 * are checked three ways: against fixed cases, against the C library's trimmed "%.6f" over random
 * magnitudes, and against huge values that must come out whole. Several tests switch the stream to
 * hex first, to show which writers force decimal digits and which stream flags they leave changed
 * afterwards. A death test checks that a bad cross-reference entry stops the process with SIGTRAP
 * and an assertion message.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "vitrel/cosconv.hpp"

namespace Cos {
namespace {

// Collects WriteReal's output for one value, so that table rows can compare plain strings.
std::string real_text(double value) {
  std::ostringstream out;
  WriteReal(value, out);
  return out.str();
}

// Values are rounded to six decimals, then trailing zeros and a bare point are dropped, and a
// negative sign survives rounding to zero. For example, 1234.5678901 rounds to 1234.567890 and
// loses its last zero, giving "1234.56789", while -0.0000004 gives "-0".
TEST(CosWriteReal, SixDecimalsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {0.5, "0.5"},
      {612, "612"},
      {1234.5678901, "1234.56789"},
      {0.0000004, "0"},
      {-0.0, "-0"},
      {-0.0000004, "-0"},
      {100.5, "100.5"},
      {100, "100"},
      {-1.25, "-1.25"},
      {0.1234567, "0.123457"},
      {10, "10"},
      {-7200, "-7200"},
      {0.000001, "0.000001"},
      {0.0000005, "0"},  // just below one half of the last place in binary
      {0.0000015, "0.000002"},
      {792.0000004, "792"},
  };
  // Streaming the value into the failure message shows which row failed.
  for (const auto& c : cases) EXPECT_EQ(real_text(c.value), c.text) << c.value;
}

// Non-finite values never reach the output as "nan" or "inf"; each becomes "0".
TEST(CosWriteReal, NaNAndInfinitiesAreWrittenAsZero) {
  EXPECT_EQ(real_text(std::numeric_limits<double>::quiet_NaN()), "0");
  EXPECT_EQ(real_text(std::numeric_limits<double>::infinity()), "0");
  EXPECT_EQ(real_text(-std::numeric_limits<double>::infinity()), "0");
}

TEST(CosWriteReal, HugeValuesAreWrittenWhole) {
  // Far beyond 100 characters: nothing is cut, nothing overruns (the sanitizers watch).
  const std::string largest = real_text(-DBL_MAX);
  EXPECT_EQ(largest.size(), 310u);  // sign and 309 digits, no fraction left
  // Parsing the text back with strtod gives the same double, so no digit was cut off.
  EXPECT_EQ(std::strtod(largest.c_str(), nullptr), -DBL_MAX);
  const std::string big = real_text(1e300);
  // 1e300 is written as 301 integer digits with no sign and no fraction.
  EXPECT_EQ(big.size(), 301u);
  EXPECT_EQ(std::strtod(big.c_str(), nullptr), 1e300);
  RealBuffer buffer;
  // FormatReal fills a RealBuffer and returns the length written, which matches the streamed text
  // for the largest magnitude.
  EXPECT_EQ(FormatReal(-DBL_MAX, buffer), 310u);
}

// The C library's own "%.6f" in the C locale, trimmed, is the reference.
std::string printf_reference(double value) {
  // 400 bytes hold the widest "%.6f" text of any double: a sign, 309 integer digits, a point, six
  // decimals and the terminator.
  char text[400];
  const int length = std::snprintf(text, sizeof text, "%.6f", value);
  std::string s(text, static_cast<std::size_t>(length));
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  // The size checks keep at least one character, so "0.000000" trims to "0." and then to "0".
  if (s.size() > 1 && s.back() == '.') s.pop_back();
  return s;
}

TEST(CosWriteReal, AgreesWithPrintfOverManyMagnitudes) {
  // A fixed seed draws the same 20000 values on every run, so a failure can be reproduced.
  std::mt19937_64 random(20260513);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-9, 40);
  for (int i = 0; i < 20000; ++i) {
    // Mantissas from -10 to 10 scaled by 1e-9 up to 1e40 cover values that round to zero as well
    // as values with dozens of integer digits.
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    RealBuffer buffer;
    const std::size_t length = FormatReal(value, buffer);
    // ASSERT stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(std::string(buffer.data(), length), printf_reference(value)) << value;
  }
}

// The hex flag set on each stream does not change WriteInteger's digits, including at both int32
// extremes.
TEST(CosWriteInteger, DecimalWhateverTheStreamsBase) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {-3, "-3"}, {255, "255"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    std::ostringstream out;
    out << std::hex;
    WriteInteger(c.value, out);
    EXPECT_EQ(out.str(), c.text);
    out << 255;  // the base stays decimal
    EXPECT_EQ(out.str(), std::string(c.text) + "255");
  }
}

// Delimiters, '#', white space and bytes outside printable ASCII become '#' plus two lower-case
// hex digits. For example, '/' in "A/B" gives "/A#2fB", and an empty name is a lone slash.
TEST(CosWriteName, EscapesWhiteSpaceDelimitersAndNonGraphicBytes) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"Font", "/Font"},
      {"A/B", "/A#2fB"},
      {"\xC9", "/#c9"},
      {"A B", "/A#20B"},
      {"", "/"},
      {"#%()/<>[]{}", "/#23#25#28#29#2f#3c#3e#5b#5d#7b#7d"},
      {std::string("\x00\x1f\x7f\xff", 4), "/#00#1f#7f#ff"},
      {"!~Type.1-_*", "/!~Type.1-_*"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    WriteName(c.bytes, out);
    EXPECT_EQ(out.str(), c.text);
    std::string text = "previous contents";
    // NameToText replaces the string's previous contents rather than appending to them.
    NameToText(c.bytes, text);
    EXPECT_EQ(text, c.text);
  }
}

std::string string_text(std::string_view bytes) {
  std::ostringstream out;
  WriteString(bytes, out);
  return out.str();
}

// Parentheses and backslash get a backslash, and tab, newline, backspace, form feed and carriage
// return use letter escapes. Other non-printable bytes, NUL included, become three octal digits,
// so 0xE9 (233 = 3·64 + 5·8 + 1) gives "\351".
TEST(CosWriteString, EscapesOfALiteralString) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"a(b)\\c", "(a\\(b\\)\\\\c)"},
      {"\t\n", "(\\t\\n)"},
      {"\b\f\r", "(\\b\\f\\r)"},
      {"", "()"},
      {"Label 1", "(Label 1)"},
      {"\x01", "(\\001)"},
      {"\xE9", "(\\351)"},
      {std::string("a\0b", 3), "(a\\000b)"},
      {"\x0B\x0E\x1F\x7F\xFF", "(\\013\\016\\037\\177\\377)"},
      {"~ %", "(~ %)"},
  };
  for (const auto& c : cases) EXPECT_EQ(string_text(c.bytes), c.text);
}

// Printable bytes leave the stream's fill and base untouched. The first octal escape sets fill '0'
// and decimal base and leaves them set, which later writes to the same stream inherit.
TEST(CosWriteString, AnOctalEscapeLeavesDecimalBaseAndZeroFill) {
  std::ostringstream plain;
  plain << std::hex;
  WriteString("abc", plain);
  EXPECT_EQ(plain.fill(), ' ');
  EXPECT_EQ(plain.flags() & std::ios_base::basefield, std::ios_base::hex);

  std::ostringstream escaped;
  escaped << std::hex;
  WriteString("\x01", escaped);
  EXPECT_EQ(escaped.fill(), '0');
  EXPECT_EQ(escaped.flags() & std::ios_base::basefield, std::ios_base::dec);
}

// The offset is zero-padded to ten digits and the generation to five, then "n" or "f" follows.
// 9999999999 fills the offset field exactly.
TEST(CosWriteXRefEntry, TenAndFiveDigitFields) {
  const struct {
    XRefEntry entry;
    const char* text;
  } cases[] = {
      {{0, 1234, XRefEntry::IN_USE}, "0000001234 00000 n"},
      {{65535, 0, XRefEntry::FREE}, "0000000000 65535 f"},
      {{7, 4294967295u, XRefEntry::IN_USE}, "4294967295 00007 n"},
      {{0, 9999999999u, XRefEntry::IN_USE}, "9999999999 00000 n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    out << std::hex;
    WriteXRefEntry(c.entry, out);
    EXPECT_EQ(out.str(), c.text);
    // The fill is left as '0' after the entry.
    EXPECT_EQ(out.fill(), '0');
  }
}

// Compressed and unknown statuses fail the status assertion, and generations -1 and 100000 fail
// the range checks. The first pattern shows the whole message form: file, line, newline,
// condition.
TEST(CosWriteXRefEntryDeathTest, OnlyInUseAndFreeEntriesWithAValidGeneration) {
  std::ostringstream out;
  EXPECT_EXIT(WriteXRefEntry({0, 10, XRefEntry::COMPRESSED}, out), testing::KilledBySignal(SIGTRAP),
              "cosconv\\.cpp, line [0-9]+:\nentry\\.status == XRefEntry::FREE\n");
  EXPECT_EXIT(WriteXRefEntry({0, 10, XRefEntry::UNKNOWN}, out), testing::KilledBySignal(SIGTRAP),
              "entry\\.status == XRefEntry::FREE");
  EXPECT_EXIT(WriteXRefEntry({-1, 10, XRefEntry::IN_USE}, out), testing::KilledBySignal(SIGTRAP),
              "entry\\.generation >= 0");
  EXPECT_EXIT(WriteXRefEntry({100000, 10, XRefEntry::FREE}, out), testing::KilledBySignal(SIGTRAP),
              "entry\\.generation <= 65535");
}

// Six numbers separated by single spaces, following WriteReal's rounding, except that negative
// zero comes out as "0" rather than "-0".
TEST(CosWriteMatrix, SixNumbersAndNoNegativeZero) {
  const struct {
    Matrix matrix;
    const char* text;
  } cases[] = {
      {TranslationMatrix(72, 36), "1 0 0 1 72 36"},
      {{-0.0, 1, -1, -0.0, 0.5, -12.25}, "0 1 -1 0 0.5 -12.25"},
      {{0.7071067811, 0.7071067811, -0.7071067811, 0.7071067811, 0, 0},
       "0.707107 0.707107 -0.707107 0.707107 0 0"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    WriteMatrix(out, c.matrix);
    EXPECT_EQ(out.str(), c.text);
  }
}

}  // namespace
}  // namespace Cos
