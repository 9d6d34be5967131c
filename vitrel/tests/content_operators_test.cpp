// The operator descriptions a content stream's comments show, and the operators that open
// and close a nested section.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vitrel/content_operators.hpp"

namespace Cos {
namespace {

// The published summary of every content-stream operator, as readers of a stream see it.
const std::vector<std::pair<std::string_view, std::string_view>> kSummary = {
    {"b", "Close, fill, and stroke path using nonzero winding number rule"},
    {"B", "Fill and stroke path using nonzero winding number rule"},
    {"b*", "Close, fill, and stroke path using even-odd rule"},
    {"B*", "Fill and stroke path using even-odd rule"},
    {"BDC", "Begin marked-content sequence with property list"},
    {"BI", "Begin inline image object"},
    {"BMC", "Begin marked-content sequence"},
    {"BT", "Begin text object"},
    {"BX", "Begin compatibility section"},
    {"c", "Append curved segment to path (three control points)"},
    {"cm", "Concatenate matrix to current transformation matrix"},
    {"CS", "Set color space for stroking operations"},
    {"cs", "Set color space for nonstroking operations"},
    {"d", "Set line dash pattern"},
    {"d0", "Set glyph width in Type 3 font"},
    {"d1", "Set glyph width and bounding box in Type 3 font"},
    {"Do", "Invoke named XObject"},
    {"DP", "Define marked-content point with property list"},
    {"EI", "End inline image object"},
    {"EMC", "End marked-content sequence"},
    {"ET", "End text object"},
    {"EX", "End compatibility section"},
    {"f", "Fill path using nonzero winding number rule"},
    {"F", "Fill path using nonzero winding number rule (obsolete)"},
    {"f*", "Fill path using even-odd rule"},
    {"G", "Set gray level for stroking operations"},
    {"g", "Set gray level for nonstroking operations"},
    {"gs", "Set parameters from graphics state parameter dictionary"},
    {"h", "Close subpath"},
    {"i", "Set flatness tolerance"},
    {"ID", "Begin inline image data"},
    {"j", "Set line join style"},
    {"J", "Set line cap style"},
    {"K", "Set CMYK color for stroking operations"},
    {"k", "Set CMYK color for nonstroking operations"},
    {"l", "Append straight line segment to path"},
    {"m", "Begin new subpath"},
    {"M", "Set miter limit"},
    {"MP", "Define marked-content point"},
    {"n", "End path without filling or stroking"},
    {"q", "Save graphics state"},
    {"Q", "Restore graphics state"},
    {"re", "Append rectangle to path"},
    {"RG", "Set RGB color for stroking operations"},
    {"rg", "Set RGB color for nonstroking operations"},
    {"ri", "Set color rendering intent"},
    {"s", "Close and stroke path"},
    {"S", "Stroke path"},
    {"SC", "Set color for stroking operations"},
    {"sc", "Set color for nonstroking operations"},
    {"SCN", "Set color for stroking operations (ICCBased and special color spaces)"},
    {"scn", "Set color for nonstroking operations (ICCBased and special color spaces)"},
    {"sh", "Paint area defined by shading pattern"},
    {"T*", "Move to start of next text line"},
    {"Tc", "Set character spacing"},
    {"Td", "Move text position"},
    {"TD", "Move text position and set leading"},
    {"Tf", "Set text font and size"},
    {"Tj", "Show text"},
    {"TJ", "Show text, allowing individual glyph positioning"},
    {"TL", "Set text leading"},
    {"Tm", "Set text matrix and text line matrix"},
    {"Tr", "Set text rendering mode"},
    {"Ts", "Set text rise"},
    {"Tw", "Set word spacing"},
    {"Tz", "Set horizontal text scaling"},
    {"v", "Append curved segment to path (initial point replicated)"},
    {"w", "Set line width"},
    {"W", "Set clipping path using nonzero winding number rule"},
    {"W*", "Set clipping path using even-odd rule"},
    {"y", "Append curved segment to path (final point replicated)"},
    {"'", "Move to next line and show text"},
    {"\"", "Set word and character spacing, move to next line, and show text"},
};

// Checks DescribeOperator against each of the table's 73 pairs, and checks that the answers are
// pairwise distinct. The ASSERT stops the test if the table's length changes, so the distinct
// count below keeps its meaning.
TEST(CosContentOperators, EachOfTheSeventyThreeOperatorsHasItsOwnDescription) {
  ASSERT_EQ(kSummary.size(), 73u);
  std::set<std::string_view> distinct;
  for (const auto& [op, description] : kSummary) {
    EXPECT_EQ(DescribeOperator(op), description) << op;
    // The set collects what the lookup returns, not the table's text, so two operators mapped to
    // one description would shrink it below 73.
    distinct.insert(DescribeOperator(op));
  }
  EXPECT_EQ(distinct.size(), 73u) << "no two operators share a description";
}

TEST(CosContentOperators, AnythingElseHasNoDescription) {
  // Near misses: other case, a prefix or extension of an operator, a zero byte that a packed
  // lookup key could lose, and names too long to pack.
  const std::vector<std::string> others = {"",
                                           "bt",
                                           "Bt",
                                           "T",
                                           "SCNN",
                                           "BD",
                                           "BDC ",
                                           " q",
                                           std::string("\0q", 2),
                                           std::string("q\0", 2),
                                           "BDCX",
                                           "scnscn",
                                           "Tq",
                                           "E",
                                           "%",
                                           "\"\""};
  // The brackets make an empty or blank-padded name visible in a failure message. The zero-byte
  // cases are built with an explicit length of 2, since a string literal alone would stop at the
  // zero.
  for (const std::string& op : others) EXPECT_EQ(DescribeOperator(op), "") << '[' << op << ']';
}

// Only q, BT, BX, BDC and BMC open a section, and only Q, ET, EX and EMC close one. BDC and BMC
// share EMC as their end, so the sets differ in size. The loop checks every operator of the table
// against both sets.
TEST(CosContentOperators, SectionsOpenAndCloseOnlyWithTheirOperators) {
  const std::set<std::string_view> opening = {"q", "BT", "BX", "BDC", "BMC"};
  const std::set<std::string_view> closing = {"Q", "ET", "EX", "EMC"};
  for (const auto& [op, description] : kSummary) {
    EXPECT_EQ(IsOpeningOperator(op), opening.contains(op)) << op;
    EXPECT_EQ(IsClosingOperator(op), closing.contains(op)) << op;
  }
  // Inline images have their own framing and nest nothing.
  EXPECT_FALSE(IsOpeningOperator("BI") || IsClosingOperator("EI"));
  // A doubled q does not open a section, and neither an empty name nor the opening q itself counts
  // as a closer.
  EXPECT_FALSE(IsOpeningOperator("qq") || IsClosingOperator("") || IsClosingOperator("q"));
}

}  // namespace
}  // namespace Cos
