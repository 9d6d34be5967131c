// The paper list checked against itself: the label count in each name matches the grid, and the
// grid fits the page.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "labels/label_papers.hpp"
#include "text/wide_text.hpp"

namespace numdesk {
namespace {

TEST(LabelPapers, EachNamesItsGridsLabelCountAndTheGridFitsThePage) {
  const std::regex name(R"(Avery L?\d{4} \((\d+) labels\))");
  for (const LabelPaperEntry& paper : LabelPapers()) {
    const std::string text = WideToUtf8(paper.name);
    SCOPED_TRACE(text);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, name));
    const LabelPaperLayout& l = paper.layout;
    EXPECT_EQ(std::stoi(m[1]), l.rows * l.columns);
    EXPECT_LE(l.left_margin + (l.columns - 1) * l.column_pitch + l.label_width, l.page_width);
    EXPECT_LE(l.top_margin + (l.rows - 1) * l.row_pitch + l.label_height, l.page_height);
    EXPECT_LE(l.label_width, l.column_pitch);
    EXPECT_LE(l.label_height, l.row_pitch);
  }
}

}  // namespace
}  // namespace numdesk
