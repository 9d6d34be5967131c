// The label grid as the writer lays it out, read back from the uncompressed file: every label
// is a clipped box followed by the translation that places its text.
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "label_sheet_fixture.hpp"
#include "stamp/pdf_objects.hpp"
#include "vitrel/factories.hpp"
#include "vitrel/page_helpers.hpp"
#include "numerel_test/temp_dir.hpp"
#include "numerel_test/tool_run.hpp"
#include "stamp/location_bits.hpp"

namespace numdesk {
namespace {

constexpr std::size_t kPaperA = 0;  // 20 rows of 4 labels on Letter

struct DrawnLabel {
  double x, y, width, height;
  double text_x, text_y;  // the first baseline's origin
};

// The file's objects by object number: the writer need not write them in that order.
std::map<int, std::string> ObjectsByNumber(const std::string& bytes) {
  const std::regex start(R"((?:^|\n)(\d+) 0 obj\b)");
  std::map<int, std::string> objects;
  auto it = std::sregex_iterator(bytes.begin(), bytes.end(), start);
  for (; it != std::sregex_iterator(); ++it) {
    const std::size_t begin = it->position(0);
    const std::size_t end = bytes.find("endobj", begin);
    objects[std::stoi((*it)[1])] = bytes.substr(begin, end - begin);
  }
  return objects;
}

// Every label box of the file in drawing order (content streams are made page by page); the
// hint's page-wide box is left out.
std::vector<DrawnLabel> DrawnLabels(const std::string& file_bytes) {
  std::string bytes;
  for (const auto& [number, object] : ObjectsByNumber(file_bytes)) bytes += object;
  const std::regex label(
      R"(\n([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) re W n\n1 0 0 1 ([-\d.]+) ([-\d.]+) cm\n)");
  std::vector<DrawnLabel> labels;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), label);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const DrawnLabel drawn{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                           std::stod(m[4]), std::stod(m[5]), std::stod(m[6])};
    if (drawn.x != 0 || drawn.y != 0) labels.push_back(drawn);
  }
  return labels;
}

std::size_t CountOf(const std::string& bytes, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
    ++count;
  return count;
}

StampOptions LabelOptions(std::int32_t location_bits = kLocationBottom | kLocationRight) {
  StampOptions options;
  options.bates_text = "ABC[bates-number:000001]";
  options.location_bits = location_bits;
  options.distance_in_points = 4;
  options.font_size_in_points = 10;
  return options;
}

class LabelSheetWriterTest : public ::testing::Test {
 protected:
  SheetRun Write(const StampOptions& options, const std::vector<std::uint32_t>& pages,
                 std::int32_t flag = kLabelsAlongRows, std::size_t paper = kPaperA) {
    return WriteSheet(file_, options, LabelPapers()[paper].layout, Documents(pages), flag);
  }
  void ExpectQpdfClean() const { numdesk::ExpectQpdfClean(file_); }

  numerel_test::TempDir folder_;
  std::filesystem::path file_ = folder_.path() / "labels.pdf";
};

TEST_F(LabelSheetWriterTest, AlongRowsFillsARowThenTheNextAndStartsPageTwoAtLabel81) {
  const SheetRun run = Write(LabelOptions(), {81});
  EXPECT_EQ(run.labels_drawn, 81);
  EXPECT_NE(run.bytes.find("\n20.16 720 126 36 re W n\n"), std::string::npos);
  const std::vector<DrawnLabel> labels = DrawnLabels(run.bytes);
  ASSERT_EQ(labels.size(), 81u);
  EXPECT_DOUBLE_EQ(labels[1].x, 168.48);
  EXPECT_DOUBLE_EQ(labels[1].y, 720);
  EXPECT_DOUBLE_EQ(labels[4].x, 20.16);  // the second row
  EXPECT_DOUBLE_EQ(labels[4].y, 684);
  EXPECT_DOUBLE_EQ(labels[79].y, 720 - 19 * 36);
  EXPECT_DOUBLE_EQ(labels[80].x, 20.16);  // back at the top left, on a new page
  EXPECT_DOUBLE_EQ(labels[80].y, 720);
  EXPECT_EQ(CountOf(run.bytes, "/Type /Page\n"), 2u);
  EXPECT_EQ(CountOf(run.bytes, "/Count 2"), 1u);
  ExpectQpdfClean();
}

TEST_F(LabelSheetWriterTest, AnyOtherFlagRunsDownAColumnThenToTheNextColumn) {
  const SheetRun run = Write(LabelOptions(), {22}, 1);
  const std::vector<DrawnLabel> labels = DrawnLabels(run.bytes);
  ASSERT_EQ(labels.size(), 22u);
  EXPECT_DOUBLE_EQ(labels[1].x, 20.16);
  EXPECT_DOUBLE_EQ(labels[1].y, 684);
  EXPECT_DOUBLE_EQ(labels[19].y, 720 - 19 * 36);
  EXPECT_DOUBLE_EQ(labels[20].x, 168.48);
  EXPECT_DOUBLE_EQ(labels[20].y, 720);
  EXPECT_DOUBLE_EQ(labels[21].y, 684);
}

TEST_F(LabelSheetWriterTest, EightyLabelsMakeOnePageWithOneContentStream) {
  const SheetRun run = Write(LabelOptions(), {30, 50});
  EXPECT_EQ(run.labels_drawn, 80);
  EXPECT_EQ(DrawnLabels(run.bytes).size(), 80u);
  EXPECT_EQ(CountOf(run.bytes, "/Type /Page\n"), 1u);
  EXPECT_EQ(CountOf(run.bytes, "endstream"), 1u);
  EXPECT_EQ(CountOf(run.bytes, "/Count 1"), 1u);
  ExpectQpdfClean();
}

TEST_F(LabelSheetWriterTest, ADistanceThatDoesNotFitTheLabelBecomesAMarginOf8) {
  struct Case {
    double distance;
    double margin;
  };
  // Paper A's labels are 126 by 36. A distance of 0 would put the descenders of a bottom line
  // below the label: the text keeps their depth, a quarter of its 10 points, from the edges.
  for (const Case c : {Case{20, 8}, Case{18, 18}, Case{0, 2.5}, Case{-1, 8}, Case{5.5, 5.5}}) {
    SCOPED_TRACE(c.distance);
    StampOptions options = LabelOptions(kLocationBottom | kLocationLeft);
    options.distance_in_points = c.distance;
    const std::vector<DrawnLabel> labels = DrawnLabels(Write(options, {1}).bytes);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NEAR(labels[0].text_x, 20.16 + c.margin, 1e-6);
    // One line: its baseline lies the margin above the label's bottom.
    EXPECT_NEAR(labels[0].text_y, 720 + c.margin, 1e-6);
  }
}

TEST_F(LabelSheetWriterTest, AlternatingLabelsSwapSidesAndRestartLeftForEachDocument) {
  StampOptions options = LabelOptions(kLocationBottom | kLocationLeft);
  options.alternate = true;
  const std::vector<DrawnLabel> labels = DrawnLabels(Write(options, {3, 2}).bytes);
  ASSERT_EQ(labels.size(), 5u);
  const std::vector<bool> left = {true, false, true, true, false};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    const double offset = labels[i].text_x - labels[i].x;
    if (left[i]) {
      EXPECT_NEAR(offset, 4, 1e-6);
    } else {
      EXPECT_GT(offset, 4 + 50);  // the block's right edge 4 points from the label's
    }
  }
}

TEST_F(LabelSheetWriterTest, NoDocumentsGiveAValidSheetWithoutPages) {
  const SheetRun run = Write(LabelOptions(), {});
  EXPECT_EQ(run.labels_drawn, 0);
  EXPECT_NE(run.bytes.find("/Kids []"), std::string::npos) << run.bytes;
  EXPECT_NE(run.bytes.find("/Count 0"), std::string::npos);
  ExpectQpdfClean();
}

TEST_F(LabelSheetWriterTest, ADocumentWithoutPagesStillGetsOneLabel) {
  const SheetRun run = Write(LabelOptions(), {0, 2, 0});
  EXPECT_EQ(run.labels_drawn, 4);
  EXPECT_EQ(DrawnLabels(run.bytes).size(), 4u);
}

// Without a font there is nothing to name in the content: the pages stay blank but valid.
TEST_F(LabelSheetWriterTest, AFontSizeOf0GivesBlankPagesThatNameNoFont) {
  StampOptions options = LabelOptions();
  options.font_size_in_points = 0;
  const SheetRun run = Write(options, {81});
  EXPECT_EQ(run.labels_drawn, 81);
  EXPECT_EQ(CountOf(run.bytes, "/Type /Page\n"), 2u);
  EXPECT_EQ(CountOf(run.bytes, " Tf"), 0u);
  EXPECT_EQ(CountOf(run.bytes, "/Font"), 0u);
  ExpectQpdfClean();
}

// A page that already knows "BatesFont1" as another font gets the next free name.
TEST(GetFontResourceName, TakesTheFirstNameThatIsFreeOrAlreadyTheFonts) {
  const Cos::RefCPtr<Cos::Doc> doc = Cos::Doc::New();
  const Cos::ScopedDoc closed_at_the_end(doc);
  const Cos::RefCPtr<Cos::Obj> page = doc->AddIndirect(Cos::NewDict(doc));
  const Cos::RefCPtr<Cos::Obj> other = doc->AddIndirect(Cos::NewDict(doc));
  const Cos::RefCPtr<Cos::Obj> font = doc->AddIndirect(Cos::NewDict(doc));
  other->Set("BaseFont", Cos::NewName(doc, "Courier"));
  font->Set("BaseFont", Cos::NewName(doc, "Helvetica"));
  EXPECT_EQ(GetFontResourceName(page, other), "BatesFont1");
  EXPECT_EQ(GetFontResourceName(page, font), "BatesFont2");
  EXPECT_EQ(GetFontResourceName(page, font), "BatesFont2");
  EXPECT_EQ(GetFontResourceName(page, other), "BatesFont1");
  EXPECT_EQ(Cos::GetResource(page, "Font", "BatesFont2")->GetKey(), font->GetKey());
  EXPECT_TRUE(Cos::GetResource(page, "Font", "BatesFont3")->IsNull());
}

}  // namespace
}  // namespace numdesk
