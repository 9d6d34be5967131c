/*
 * Checks `write_text_block` and `text_width` against fixed Base-14 metrics: widths in thousandths
 * of the text size with kerning, line-break normalization, alignment offsets inside TJ arrays,
 * string escaping and encoding, size formatting, refusal of unusable sizes, and failing sinks.
 * Most tests go through `write_block`, which writes one block in font `F1` and keeps both its
 * bytes and its measured size. `lines_of` then cuts that output down to the per-line `TJ T*`
 * operators, so cases can compare only the lines.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "pdf/base_font.hpp"
#include "pdf/text_layout.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::pdf {
namespace {

using cos::literals::operator""_n;

// Metrics for Helvetica, the font that `write_block` uses unless told otherwise, so the
// thousandths in the width cases come from this table.
const BaseFontMetrics& helvetica() { return lookup_base_font("Helvetica")->get(); }

struct Written {
  std::string bytes;
  TextBlockSize size;
};

// The same `size` serves as the font size and the leading. On failure the test is marked failed,
// and the size becomes {-1, -1} so that later comparisons fail visibly too.
Written write_block(std::string_view text, Alignment alignment = Alignment::Left,
                    std::string_view font = "Helvetica", double size = 12) {
  StringSink sink;
  auto written =
      write_text_block(text, {"F1"_n, lookup_base_font(font)->get(), size, size, alignment}, sink);
  EXPECT_TRUE(written.has_value()) << written.error().text();
  return {sink.take(), written.value_or(TextBlockSize{-1, -1})};
}

// The lines between the TL line and ET.
std::string lines_of(const Written& written) {
  // Skips past " TL\n" and drops the final "ET\n" (three bytes), so "BT\n/F1 12 Tf\n12 TL\n[(A)]
  // TJ T*\nET\n" yields "[(A)] TJ T*\n".
  const std::size_t start = written.bytes.find(" TL\n") + 4;
  return written.bytes.substr(start, written.bytes.size() - 3 - start);
}

// Widths are whole thousandths of the text size with kerning pairs added in, so "AT" is 667 for A
// plus 611 for T, minus the pair's 120, giving 1158.
TEST(TextLayout, WidthsInThousandths) {
  struct Case {
    std::string_view text;
    std::int32_t width;
  };
  const Case cases[] = {
      {"", 0},
      {"AT", 667 + 611 - 120},
      {"\xE4\xB8\xAD", 556},         // a CJK character counts as "?"
      {"\xFF", 556},                 // so does a byte that is not UTF-8
      {"\xEF\xAC\x81", 536},         // fi: the face's default width
      {"f\xEF\xAC\x81", 278 + 536},  // and it never kerns
      {"\xC3\x84T", 536 + 611},      // nor does Adieresis
  };
  for (const Case& c : cases) EXPECT_EQ(text_width(c.text, helvetica()), c.width) << c.text;
}

TEST(TextLayout, LongTextsDoNotWrapAround) {
  // 600 thousandths per character: four million of them exceed 32 bits.
  const BaseFontMetrics& courier = lookup_base_font("Courier")->get();
  const std::string text(4'000'000, 'W');
  // The integer width stops at the int32 maximum instead of wrapping to a negative value.
  EXPECT_EQ(text_width(text, courier), std::numeric_limits<std::int32_t>::max());
  StringSink sink;
  auto written = write_text_block(text + "\nW", {"F1"_n, courier, 10, 10, Alignment::Right}, sink);
  ASSERT_TRUE(written.has_value());
  // The block width is computed in double: 10 / 1000 * 600 * 4,000,000 = 24,000,000 points.
  EXPECT_DOUBLE_EQ(written->width, 10 / 1000.0 * 600.0 * 4'000'000);
  // Right alignment shifts the short "W" line by the long line's width less its own, in
  // thousandths: -(2,400,000,000 - 600) = -2,399,999,400, which only fits because it is not held
  // in 32 bits.
  EXPECT_TRUE(sink.bytes().ends_with("[-2399999400 (W)] TJ T*\nET\n"));
}

TEST(TextLayout, NormalizesEveryLineBreakToOneLineFeed) {
  // A CR LF pair, a lone CR and a lone LF each become one LF, so "\n\r" counts as two breaks.
  EXPECT_EQ(normalize_line_breaks("a\r\nb\rc\nd\r\r\ne\n\r"), "a\nb\nc\nd\n\ne\n\n");
  EXPECT_EQ(normalize_line_breaks(""), "");
  for (std::string_view text : {"A\r\nAT", "A\rAT", "A\nAT"})
    EXPECT_EQ(write_block(text).bytes, write_block("A\nAT").bytes) << text;
}

TEST(TextLayout, KernedLineOfTheExample) {
  const Written written = write_block("AT");
  // The pair's -120 kerning shows as +120 in the TJ array, because TJ subtracts its numbers from
  // the position. The height is one line at a leading of 12.
  EXPECT_EQ(written.bytes, "BT\n/F1 12 Tf\n12 TL\n[(A)120(T)] TJ T*\nET\n");
  EXPECT_DOUBLE_EQ(written.size.width, 12 / 1000.0 * 1158);
  EXPECT_EQ(written.size.height, 12);
}

// "A" is 667 wide and "AT" 1158, a gap of 491. Right alignment shifts the shorter line by -491,
// while Center shifts it by half of that, 245.5, which is written as -245. The longest line is
// never shifted.
TEST(TextLayout, AlignmentShiftsShorterLines) {
  EXPECT_EQ(lines_of(write_block("A\nAT", Alignment::Center)),
            "[-245 (A)] TJ T*\n[(A)120(T)] TJ T*\n");
  EXPECT_EQ(lines_of(write_block("A\nAT", Alignment::Right)),
            "[-491 (A)] TJ T*\n[(A)120(T)] TJ T*\n");
  EXPECT_EQ(lines_of(write_block("A\nAT", Alignment::Left)), "[(A)] TJ T*\n[(A)120(T)] TJ T*\n");
  const Written two = write_block("A\nAT", Alignment::Center);
  EXPECT_DOUBLE_EQ(two.size.width, 12 / 1000.0 * 1158);
  EXPECT_EQ(two.size.height, 24);
}

TEST(TextLayout, LinesAndTheirCount) {
  struct Case {
    std::string_view text;
    std::string_view lines;
    double height;
  };
  // Every line gets its own TJ and T*, empty lines included. A final break adds no line, so
  // "A\nB\n" has two lines, while "\n" alone has one empty line. The height is the line count
  // times the leading of 12.
  const Case cases[] = {
      {"", "", 0},
      {"\n", "[] TJ T*\n", 12},
      {"A\nB\n", "[(A)] TJ T*\n[(B)] TJ T*\n", 24},
      {"A\n\nB", "[(A)] TJ T*\n[] TJ T*\n[(B)] TJ T*\n", 36},
  };
  for (const Case& c : cases) {
    const Written written = write_block(c.text);
    EXPECT_EQ(lines_of(written), c.lines) << c.text;
    EXPECT_EQ(written.size.height, c.height) << c.text;
  }
  const Written empty = write_block("");
  EXPECT_EQ(empty.bytes, "BT\n/F1 12 Tf\n12 TL\nET\n");
  EXPECT_EQ(empty.size.width, 0);
}

// "(", ")" and "\" gain a backslash; characters without a PDFDocEncoding byte come out as "?".
TEST(TextLayout, StringsAreEscapedAndEncoded) {
  // No kerning in Courier: one string per line, with PDF escapes and PDFDocEncoding bytes.
  EXPECT_EQ(lines_of(write_block("(a)\\ AT", Alignment::Left, "Courier")),
            "[(\\(a\\)\\\\ AT)] TJ T*\n");
  EXPECT_EQ(
      lines_of(write_block("Caf\xC3\xA9 \xE2\x82\xAC\xE4\xB8\xAD", Alignment::Left, "Courier")),
      "[(Caf\xE9 \xA0?)] TJ T*\n");
  // Times-Roman kerns f and i, so "fi" splits; a line without pairs stays one string.
  EXPECT_EQ(lines_of(write_block("fix", Alignment::Left, "Times-Roman")), "[(f)20(ix)] TJ T*\n");
  EXPECT_EQ(lines_of(write_block("mmm", Alignment::Left, "Times-Roman")), "[(mmm)] TJ T*\n");
}

// Sizes are written in their shortest decimal form, so 0.1 appears as "0.1" and not with all its
// binary digits.
TEST(TextLayout, SizesAreWrittenAsShortFloats) {
  EXPECT_EQ(write_block("", Alignment::Left, "Helvetica", 10.5).bytes,
            "BT\n/F1 10.5 Tf\n10.5 TL\nET\n");
  EXPECT_EQ(write_block("", Alignment::Left, "Helvetica", 0.1).bytes,
            "BT\n/F1 0.1 Tf\n0.1 TL\nET\n");
}

// NaN, infinity and 1e39 are all rejected with InvalidInput before a byte reaches the sink. The
// same holds whether the bad value is the font size or the leading.
TEST(TextLayout, NonFiniteSizesAreRefusedBeforeWriting) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e39}) {
    StringSink sink;
    auto written = write_text_block("A", {"F1"_n, helvetica(), bad, 12, Alignment::Left}, sink);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().find<platform::IoError>()->kind(),
              platform::IoErrorKind::InvalidInput);
    EXPECT_EQ(sink.bytes(), "");
    EXPECT_FALSE(write_text_block("A", {"F1"_n, helvetica(), 12, bad, Alignment::Left}, sink));
  }
}

// A sink that accepts a number of bytes and then fails.
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(std::size_t capacity) : capacity_(capacity) {}
  // A write either fits the remaining capacity whole or fails whole with "full"; no partial write
  // happens, and each accepted write uses up capacity.
  WriteResult write(std::string_view bytes) override {
    if (bytes.size() > capacity_)
      return std::unexpected(platform::IoError(platform::IoErrorKind::WriteZero, "full"));
    capacity_ -= bytes.size();
    return {};
  }

 private:
  std::size_t capacity_;
};

TEST(TextLayout, SinkFailuresEndTheBlock) {
  // Each capacity runs out at a different point inside the block, from the very first write on,
  // and the sink's own error text must reach the caller unchanged every time.
  for (std::size_t capacity : {0, 5, 25, 40}) {
    FailingSink sink(capacity);
    auto written =
        write_text_block("AT\nA", {"F1"_n, helvetica(), 12, 12, Alignment::Center}, sink);
    ASSERT_FALSE(written.has_value()) << capacity;
    EXPECT_EQ(written.error().text(), "full");
  }
}

}  // namespace
}  // namespace quirepdf::pdf
