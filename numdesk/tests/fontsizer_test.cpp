// The text objects that the sizer writes and the sizes it measures, with the published AFM
// widths and kerning of the standard fonts worked out by hand; and its programming-error checks.
#include "fonts/fontsizer.hpp"

#include <csignal>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fonts/base_font_metrics.hpp"

namespace numdesk::pdf {
namespace {

// Indices into the base font table for the three fonts whose AFM numbers the expected strings are
// worked from.
constexpr int kTimesRoman = 0;
constexpr int kHelvetica = 4;
constexpr int kCourier = 8;

// Collects one Write call into a string; the default resource name is the F1 that every expected
// text object starts with.
std::string Written(const Fontsizer& sizer, std::string_view text, int alignment,
                    double box_width_points, std::string_view font_resource_name = "F1") {
  std::ostringstream out;
  sizer.Write(text, font_resource_name, out, alignment, box_width_points);
  return out.str();
}

TEST(FontsizerWrite, WritesTheFontAndLeadingThenEachLine) {
  const Fontsizer sizer(&GetBaseFontMetrics(kHelvetica), 12, 12);
  // Helvetica kerns A V by -70, written as 70 because a TJ number is taken off the advance; TJ
  // numbers are thousandths of the font size, so 70 holds at 12 points too.
  EXPECT_EQ(Written(sizer, "AV", kAlignLeft, 0),
            "BT\n/F1 12 Tf\n12 TL\n[ (A) 70 (V) ] TJ T*\nET\n");
  // Empty text gives the font and leading but no line.
  EXPECT_EQ(Written(sizer, "", kAlignLeft, 0), "BT\n/F1 12 Tf\n12 TL\nET\n");
  const Fontsizer spaced(&GetBaseFontMetrics(kCourier), 10.5, 14.25);
  // The space in the resource name is escaped as #20, and a lone line feed is one empty line: T*
  // with no TJ and no shift, even aligned right.
  EXPECT_EQ(Written(spaced, "\n", kAlignRight, 100, "Bates Font1"),
            "BT\n/Bates#20Font1 10.5 Tf\n14.25 TL\nT*\nET\n");
}

// One parameterised case; all are written at 10 points with leading 10, where a text unit is a
// hundredth of a point.
struct WriteCase {
  const char* name;
  int font_index;
  std::string_view text;
  int alignment;
  double box_width_points;  // at 10 points: hundredths of the text units
  std::string_view lines;
};

// Helvetica: A 667, V 667, T 611, o 556, f 278; A V -70, T o -120, f 0x94 +60.
// Times-Roman: space 250, A 722; space A -55.
constexpr WriteCase kWriteCases[] = {
    {"KernedPairSplitsTheRun", kHelvetica, "AV", kAlignLeft, 0, "[ (A) 70 (V) ] TJ T*\n"},
    {"RightLine100UnitsNarrower", kHelvetica, "AV", kAlignRight, 13.64,
     "[ -100 (A) 70 (V) ] TJ T*\n"},
    {"CentredLineGetsHalfTheRoom", kHelvetica, "AV", kAlignCentre, 13.64,
     "[ -50 (A) 70 (V) ] TJ T*\n"},
    {"CentredInANarrowerBoxNoShift", kHelvetica, "AV", kAlignCentre, 10, "[ (A) 70 (V) ] TJ T*\n"},
    {"RightInANarrowerBoxNoShift", kHelvetica, "AV", kAlignRight, 1, "[ (A) 70 (V) ] TJ T*\n"},
    {"AlignmentZeroWritesLikeLeft", kHelvetica, "AV", 0, 100, "[ (A) 70 (V) ] TJ T*\n"},
    {"AlignmentFourWritesLikeLeft", kHelvetica, "AV", 4, 100, "[ (A) 70 (V) ] TJ T*\n"},
    {"EachRightLineGetsItsOwnShift", kHelvetica, "To\nA", kAlignRight, 11,
     "[ -53 (T) 120 (o) ] TJ T*\n[ -433 (A) ] TJ T*\n"},
    {"BlankKernsLikeALetter", kTimesRoman, " A", kAlignLeft, 0, "[ ( ) 55 (A) ] TJ T*\n"},
    {"CourierHasNoKerningNumbers", kCourier, "AV To", kAlignLeft, 0, "[ (AV To) ] TJ T*\n"},
    {"PositiveKerningAndAHighByte", kHelvetica, "f\x94", kAlignLeft, 0,
     "[ (f) -60 (\\224) ] TJ T*\n"},
    {"ParenthesesEscapedInRuns", kHelvetica, "(To)", kAlignLeft, 0,
     "[ (\\(T) 120 (o\\)) ] TJ T*\n"},
    {"OnlyALineFeed", kHelvetica, "\n", kAlignLeft, 0, "T*\n"},
    {"CarriageReturnLineFeedIsOneBreak", kHelvetica, "\r\n", kAlignRight, 100, "T*\n"},
    {"EveryKindOfBreak", kHelvetica, "A\r\nB\rC\nD", kAlignLeft, 0,
     "[ (A) ] TJ T*\n[ (B) ] TJ T*\n[ (C) ] TJ T*\n[ (D) ] TJ T*\n"},
    {"EmptyLinesBetweenAndAfter", kHelvetica, "A\n\nB\r\r", kAlignLeft, 0,
     "[ (A) ] TJ T*\nT*\n[ (B) ] TJ T*\nT*\n"},
};

class FontsizerWriteCases : public testing::TestWithParam<WriteCase> {};

TEST_P(FontsizerWriteCases, WritesTheLines) {
  const WriteCase& c = GetParam();
  // For To over A aligned right in an 11-point box: 611 - 120 + 556 = 1047 units is 10.47 points,
  // leaving 0.53, written as -53; A alone is 667 units, leaving 4.33, written as -433.
  const Fontsizer sizer(&GetBaseFontMetrics(c.font_index), 10, 10);
  EXPECT_EQ(Written(sizer, c.text, c.alignment, c.box_width_points),
            "BT\n/F1 10 Tf\n10 TL\n" + std::string(c.lines) + "ET\n");
}

// Each case's name becomes its test's name, so names must stay unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Lines, FontsizerWriteCases, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& test) {
                           return std::string(test.param.name);
                         });

TEST(FontsizerWriteLine, ShiftsOnlyWhenTheBoxIsWiderAndMovesPastTheLine) {
  const FontMetrics& helvetica = GetBaseFontMetrics(kHelvetica);
  const std::string_view text = "AV\r\nA";
  // WriteLine takes its box width in text units, not points: AV is 1264 units, so an equal box
  // shifts nothing, and half a unit of room, right or centred, shows as -0.5.
  struct {
    int alignment;
    double box_width;
    std::string_view line;
  } const cases[] = {
      {kAlignRight, 1264, "[ (A) 70 (V) ] TJ T*\n"},  // exactly as wide as the box
      {kAlignCentre, 1264, "[ (A) 70 (V) ] TJ T*\n"},
      {kAlignRight, 1264.5, "[ -0.5 (A) 70 (V) ] TJ T*\n"},
      {kAlignCentre, 1265, "[ -0.5 (A) 70 (V) ] TJ T*\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box_width);
    TextPosition i = text.begin();
    std::ostringstream out;
    Fontsizer::WriteLine(i, text.end(), helvetica, out, c.alignment, c.box_width);
    EXPECT_EQ(out.str(), c.line);
    // The position ends past the CR LF pair, at byte 4, where the second line starts.
    EXPECT_EQ(i, text.begin() + 4);
  }
}

TEST(FontsizerLineWidth, KernsEachPairAndMovesPastTheBreak) {
  const FontMetrics& helvetica = GetBaseFontMetrics(kHelvetica);
  // Bytes are A V B, CR LF, two lone CRs, then T o; each call returns one line's width in text
  // units and leaves i on the next line's first byte.
  const std::string_view text = "AVB\r\n\r\rTo";
  TextPosition i = text.begin();
  EXPECT_EQ(Fontsizer::LineWidth(i, text.end(), helvetica), 667 - 70 + 667 + 667);
  EXPECT_EQ(i, text.begin() + 5);
  EXPECT_EQ(Fontsizer::LineWidth(i, text.end(), helvetica), 0);  // a lone carriage return
  EXPECT_EQ(i, text.begin() + 6);
  EXPECT_EQ(Fontsizer::LineWidth(i, text.end(), helvetica), 0);
  EXPECT_EQ(i, text.begin() + 7);
  EXPECT_EQ(Fontsizer::LineWidth(i, text.end(), helvetica), 611 - 120 + 556);
  EXPECT_EQ(i, text.end());
}

struct MeasureCase {
  int font_index;
  std::string_view text;
  double width;
  double height;
};

TEST(FontsizerMeasure, WidestLineByLinesTimesLeading) {
  // 10 points, leading 12: a width of 1000 text units is 10 points.
  const MeasureCase cases[] = {
      {kHelvetica, "", 0, 0},
      {kHelvetica, "\n", 0, 12},
      {kHelvetica, "AV", 12.64, 12},
      {kHelvetica, "A\n", 6.67, 12},    // a closing break starts no further line
      {kHelvetica, "A\n\n", 6.67, 24},  // but a second one is an empty line
      {kHelvetica, "To\r\nAV\rA", 12.64, 36},
      {kHelvetica, "\xC0V", 12.64, 12},  // A grave kerns with V like A; bytes from 0x80
      {kHelvetica, "\x01\x1F", 0, 12},   // control codes have no width
      {kTimesRoman, " A", 9.17, 12},
      {kCourier, "AV To", 30, 12},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    // At 10 points with leading 12, width is the widest line's units over 100 and height is 12 per
    // line: Times space A is 250 + 722 - 55 = 917 units, 9.17 points, and Courier's five 600-unit
    // glyphs make 30.
    const Fontsizer sizer(&GetBaseFontMetrics(c.font_index), 10, 12);
    const TextExtent extent = sizer.Measure(c.text);
    EXPECT_NEAR(extent.width, c.width, 1e-9);
    EXPECT_NEAR(extent.height, c.height, 1e-9);
  }
}

// Each check stops the program and names its condition in the sizer's own source; the line
// numbers are left to the source's edits.
TEST(FontsizerDeathTest, BrokenInvariantsStopAtTheirChecks) {
  const FontMetrics& helvetica = GetBaseFontMetrics(kHelvetica);
  // Each check is killed by SIGTRAP and prints the file, a line number and the failed condition on
  // its own line; a null metrics pointer is the first.
  EXPECT_EXIT(Fontsizer(nullptr, 10, 10), testing::KilledBySignal(SIGTRAP),
              "Assertion failed in [^\n]*/fontsizer\\.cpp, line [0-9]+:\nmetrics\n");
  // A leading below the point size stops the sizer; equal is allowed, as the last test shows.
  EXPECT_EXIT(Fontsizer(&helvetica, 10, 9.5), testing::KilledBySignal(SIGTRAP),
              "Assertion failed in [^\n]*/fontsizer\\.cpp, line [0-9]+:\n"
              "leading >= point_size\n");
  const std::string_view text = "A";
  // LineWidth and WriteLine each need a byte left to read; called at the end they stop rather than
  // return an empty line.
  EXPECT_EXIT(
      {
        TextPosition i = text.end();
        Fontsizer::LineWidth(i, text.end(), helvetica);
      },
      testing::KilledBySignal(SIGTRAP),
      "Assertion failed in [^\n]*/fontsizer\\.cpp, line [0-9]+:\ni != end\n");
  EXPECT_EXIT(
      {
        TextPosition i = text.end();
        std::ostringstream out;
        Fontsizer::WriteLine(i, text.end(), helvetica, out, kAlignLeft, 0);
      },
      testing::KilledBySignal(SIGTRAP),
      "Assertion failed in [^\n]*/fontsizer\\.cpp, line [0-9]+:\ni != end\n");
}

TEST(Fontsizer, LeadingEqualToThePointSizeIsAllowed) {
  const Fontsizer sizer(&GetBaseFontMetrics(kHelvetica), 10, 10);
  // Two lines at leading 10 measure 20 points high.
  EXPECT_NEAR(sizer.Measure("A\nA").height, 20, 1e-9);
}

}  // namespace
}  // namespace numdesk::pdf
