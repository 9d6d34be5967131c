// Page labels of stamped documents, read back by qpdf (the labels a viewer shows) and pikepdf
// (the labels kept in the record for undo).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine_fixtures.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

// Builds "DOC-001" up to "DOC-{count}", zero-padded to three digits; for example, 4 gives DOC-001
// to DOC-004.
std::vector<std::string> labels_up_to(int count) {
  std::vector<std::string> labels;
  for (int i = 1; i <= count; ++i) labels.push_back(fmt::format("DOC-{:03}", i));
  return labels;
}

// The labels as pikepdf reads the number tree, one "index:label" per entry.
std::string shown_labels(const std::filesystem::path& file) {
  // Each number-tree entry becomes "index:P" joined by spaces, so two labelled pages read "0:NEW-1
  // 1:NEW-2".
  return pikepdf_value(file,
                       "' '.join(f'{k}:{v.P}' for k, v in "
                       "pikepdf.NumberTree(pdf.Root.PageLabels).items())");
}

class StampLabels : public ::testing::Test {
 protected:
  // Declared before `file`, whose initializer needs the folder already built.
  TempDir dir;
  std::filesystem::path file = dir / "labels.pdf";
};

TEST_F(StampLabels, OneLabelPerPageWhileBothLast) {
  const struct {
    int labels;
    unsigned written;
    const char* last;
  } cases[] = {{12, 10, "9:DOC-010"}, {4, 4, "3:DOC-004"}, {10, 10, "9:DOC-010"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels);
    // Rewritten for each case because the previous stamp was saved over it.
    write_file(file, simple_pdf(10));
    const numerel::StampResponse response =
        stamp_and_save(stamp_request(file, {}, labels_up_to(c.labels)));
    EXPECT_EQ(response.page_renamed_count(), c.written);
    EXPECT_EQ(response.page_count(), 10u);
    EXPECT_TRUE(qpdf_checks_clean(file));
    const std::string json =
        run_checked({"qpdf", "--json", "--json-key=pagelabels", file.string()}).out;
    // Nothing past the last written label; with 4 labels there is no entry at index 4.
    EXPECT_EQ(json.find("\"index\": " + std::to_string(c.written)), std::string::npos);
    EXPECT_NE(json.find("\"index\": " + std::to_string(c.written - 1)), std::string::npos);
    // The last written label appears with the "u:" prefix that qpdf's JSON puts on text strings.
    EXPECT_NE(json.find(fmt::format("\"/P\": \"u:DOC-{:03}\"", c.written)), std::string::npos)
        << json;
    const std::string shown = shown_labels(file);
    // Takes the entry after the last space, which is the tree's last.
    EXPECT_EQ(shown.substr(shown.rfind(' ') + 1), c.last);
    // No numbering style: each label shows exactly as given.
    EXPECT_EQ(json.find("\"/S\""), std::string::npos);
  }
}

TEST_F(StampLabels, TheOldLabelsGoToTheRecord) {
  // The references assume pdf_of_objects numbers objects from 1 in list order: the catalog is 1,
  // the page tree 2, the pages 3 and 4, and any extra object 5 or 6.
  const std::string catalog_start = "<< /Type /Catalog /Pages 2 0 R ";
  const std::string pages =
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>";
  const std::string page3 = "<< /Type /Page /Parent 2 0 R >>";
  const std::string page4 = "<< /Type /Page /Parent 2 0 R >>";
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"direct", pdf_of_objects({catalog_start + "/PageLabels << /Nums [0 << /S /r >>] >> >>",
                                 pages, page3, page4})},
      {"referenced", pdf_of_objects({catalog_start + "/PageLabels 5 0 R >>", pages, page3, page4,
                                     "<< /Nums [0 << /S /r >>] >>"})},
      {"nums referenced", pdf_of_objects({catalog_start + "/PageLabels 5 0 R >>", pages, page3,
                                          page4, "<< /Nums 6 0 R >>", "[0 << /S /r >>]"})},
      {"tree with kids",
       pdf_of_objects({catalog_start + "/PageLabels 5 0 R >>", pages, page3, page4,
                       "<< /Kids [6 0 R] >>", "<< /Limits [0 0] /Nums [0 << /S /r >>] >>"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.pdf);
    stamp_and_save(stamp_request(file, {}, {"NEW-1", "NEW-2"}));
    EXPECT_TRUE(qpdf_checks_clean(file));
    EXPECT_EQ(shown_labels(file), "0:NEW-1 1:NEW-2");
    // The new labels form a flat tree, whatever shape the old one had.
    EXPECT_EQ(pikepdf_value(file, "'/Kids' in pdf.Root.PageLabels"), "False");
    // The record holds the old labels, whatever happened to the objects they were in.
    EXPECT_EQ(pikepdf_value(file,
                            "' '.join(f'{k}:{v.S}' for k, v in pikepdf.NumberTree("
                            "pdf.Root.PieceInfo.Numerel.PageLabels).items())"),
              "0:/r");
    // The record keeps the labels as a direct object rather than a reference into the file.
    EXPECT_EQ(pikepdf_value(file, "pdf.Root.PieceInfo.Numerel.PageLabels.is_indirect"), "False");
  }
}

TEST_F(StampLabels, WithoutOldLabelsTheRecordHasNone) {
  write_file(file, simple_pdf(2));
  stamp_and_save(stamp_request(file, {stamp_spec("X", numerel::TopLeft)}, {"A", "B"}));
  // The catalog reaches the new labels through an indirect object.
  EXPECT_EQ(pikepdf_value(file, "pdf.Root.PageLabels.is_indirect"), "True");
  EXPECT_EQ(pikepdf_value(file, "'/PageLabels' in pdf.Root.PieceInfo.Numerel"), "False");
  EXPECT_EQ(shown_labels(file), "0:A 1:B");
}

TEST_F(StampLabels, RequestsWithoutLabelsLeaveThemAlone) {
  write_file(file, five_page_sample(true));
  const numerel::StampResponse response =
      stamp_and_save(stamp_request(file, {stamp_spec("X", numerel::TopLeft)}));
  // With no labels requested, no page is renamed, the old "/r" style stays, and nothing is
  // recorded.
  EXPECT_EQ(response.page_renamed_count(), 0u);
  EXPECT_EQ(pikepdf_value(file, "str(pdf.Root.PageLabels.Nums[1].S)"), "/r");
  EXPECT_EQ(pikepdf_value(file, "'/PageLabels' in pdf.Root.PieceInfo.Numerel"), "False");
}

TEST_F(StampLabels, LabelsOutsidePdfDocEncodingAreUtf16) {
  write_file(file, simple_pdf(2));
  stamp_and_save(stamp_request(file, {}, {"Ω-1", "é-2"}));
  // Ω falls outside PDFDocEncoding, so its label is written as UTF-16BE with a byte-order mark. é
  // is inside it, so its label is one byte per character. Nums[1] and Nums[3] are the dictionaries
  // after indexes 0 and 1.
  EXPECT_EQ(pikepdf_value(file, "bytes(pdf.Root.PageLabels.Nums[1].P).hex()"), "feff03a9002d0031");
  EXPECT_EQ(pikepdf_value(file, "bytes(pdf.Root.PageLabels.Nums[3].P).hex()"), "e92d32");
  EXPECT_EQ(shown_labels(file), "0:Ω-1 1:é-2");
}

}  // namespace
}  // namespace numerengine::testing
