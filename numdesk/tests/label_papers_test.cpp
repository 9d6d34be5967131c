// The paper list: each paper's name and layout, and each checked against itself (the label count
// in its name matches the grid, and the grid fits the page).
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "labels/label_papers.hpp"
#include "text/wide_text.hpp"

namespace numdesk {
namespace {

// Compares every field; the lengths with EXPECT_DOUBLE_EQ, which allows a few units in the last
// place, and the row and column counts exactly.
void ExpectLayout(const LabelPaperLayout& actual, const LabelPaperLayout& expected) {
  EXPECT_DOUBLE_EQ(actual.top_margin, expected.top_margin);
  EXPECT_DOUBLE_EQ(actual.left_margin, expected.left_margin);
  EXPECT_DOUBLE_EQ(actual.row_pitch, expected.row_pitch);
  EXPECT_DOUBLE_EQ(actual.column_pitch, expected.column_pitch);
  EXPECT_DOUBLE_EQ(actual.label_width, expected.label_width);
  EXPECT_DOUBLE_EQ(actual.label_height, expected.label_height);
  EXPECT_EQ(actual.rows, expected.rows);
  EXPECT_EQ(actual.columns, expected.columns);
  EXPECT_DOUBLE_EQ(actual.page_width, expected.page_width);
  EXPECT_DOUBLE_EQ(actual.page_height, expected.page_height);
}

// The papers as the paper lists show them, by index, written out from the papers' sheets.
TEST(LabelPapers, EachIndexHasItsPapersNameAndLayout) {
  // The seven distinct layouts, in points; several paper names below share one of them by
  // reference, as 5267, 5667, 8167 and 8667 all use a.
  const LabelPaperLayout a{36, 20.16, 36, 148.32, 126, 36, 20, 4, 612, 792};
  const LabelPaperLayout b{36, 13.68, 72, 198, 189.36, 72, 10, 3, 612, 792};
  const LabelPaperLayout c{36, 11.52, 72, 301.68, 288, 72, 10, 2, 612, 792};
  const LabelPaperLayout d{36, 29.52, 40.32, 58.559999976, 54, 36, 9, 4, 288, 432};
  const LabelPaperLayout e{45.36, 20.16, 108, 187.2, 180, 108, 7, 3, 595.275589944, 841.8897629208};
  const LabelPaperLayout f{33.12, 12.96, 59.76, 115.2,         108,
                           59.76, 13,    5,     595.275589944, 841.8897629208};
  const LabelPaperLayout g{47.52, 15.84, 36, 144,           130.32,
                           31.68, 21,    4,  595.275589944, 841.8897629208};
  const struct {
    std::string name;
    const LabelPaperLayout& layout;
  } expected[] = {
      {"Avery 5267 (80 labels)", a},  {"Avery 5260 (30 labels)", b},
      {"Avery 5261 (20 labels)", c},  {"Avery 5418 (36 labels)", d},
      {"Avery 5667 (80 labels)", a},  {"Avery 5630 (30 labels)", b},
      {"Avery 5661 (20 labels)", c},  {"Avery 8167 (80 labels)", a},
      {"Avery 8160 (30 labels)", b},  {"Avery 8161 (20 labels)", c},
      {"Avery 8667 (80 labels)", a},  {"Avery 8660 (30 labels)", b},
      {"Avery L7160 (21 labels)", e}, {"Avery L7551 (65 labels)", f},
      {"Avery L7656 (84 labels)", g},
  };
  // Ties the table's length to kLabelPaperCount at compile time, so a paper added to the list
  // without a row here stops the build.
  static_assert(std::size(expected) == kLabelPaperCount);
  for (std::size_t i = 0; i < kLabelPaperCount; ++i) {
    SCOPED_TRACE(i);
    // Names are wide strings, converted to UTF-8 for the comparison.
    EXPECT_EQ(WideToUtf8(LabelPapers()[i].name), expected[i].name);
    ExpectLayout(LabelPapers()[i].layout, expected[i].layout);
  }
}

TEST(LabelPapers, EachNamesItsGridsLabelCountAndTheGridFitsThePage) {
  // Captures the label count inside the parentheses; a name that does not match ends this paper's
  // checks through the ASSERT.
  const std::regex name(R"(Avery L?\d{4} \((\d+) labels\))");
  for (const LabelPaperEntry& paper : LabelPapers()) {
    const std::string text = WideToUtf8(paper.name);
    SCOPED_TRACE(text);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, name));
    const LabelPaperLayout& l = paper.layout;
    EXPECT_EQ(std::stoi(m[1]), l.rows * l.columns);
    // The last column must end within the page: for the 80-label Letter layout, 20.16 + 3 × 148.32
    // + 126 = 591.12 points, within 612.
    EXPECT_LE(l.left_margin + (l.columns - 1) * l.column_pitch + l.label_width, l.page_width);
    EXPECT_LE(l.top_margin + (l.rows - 1) * l.row_pitch + l.label_height, l.page_height);
    // A label no wider or taller than its pitch cannot overlap the next one.
    EXPECT_LE(l.label_width, l.column_pitch);
    EXPECT_LE(l.label_height, l.row_pitch);
  }
}

}  // namespace
}  // namespace numdesk
