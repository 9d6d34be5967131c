// Per-document numbering of the stamp settings: ranges, new names, restarts and copies.
#include "stamp/stamp_settings.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fonts/no_such_base_font_exception.hpp"
#include "stamp_options.hpp"

namespace numdesk {
namespace {

using Texts = std::vector<std::string>;

TEST(StampSettings, FontIndexOutsideTheTwelveStandardFontsIsRefused) {
  for (const std::int32_t index : {-1, 12, 1000}) {
    StampOptions options = BatesOptions("ABC000001");
    options.font_index = index;
    try {
      StampSettings settings(options);
      ADD_FAILURE() << "accepted font index " << index;
    } catch (const pdf::NoSuchBaseFontException& error) {
      EXPECT_EQ(error.Index(), index);
      EXPECT_STREQ(error.what(), "No such base font.");
    }
  }
}

// The settings measure in the chosen font at the stamp's size, with that size as leading, and a
// copy measures alike: 'AV' in Helvetica-Bold is 722 + 667 - 80 thousandths of the size.
TEST(StampSettings, FontSizerIsTheChosenFontAtTheStampSize) {
  StampOptions options = BatesOptions("ABC000001");
  options.font_index = 5;
  options.font_size_in_points = 10;
  const StampSettings settings(options);
  for (const StampSettings& held : {settings, settings.Clone()}) {
    EXPECT_STREQ(held.FontSizer().Metrics().PostScriptName(), "Helvetica-Bold");
    const pdf::TextExtent extent = held.FontSizer().Measure("AV\nA");
    EXPECT_DOUBLE_EQ(extent.width, (722 + 667 - 80) * 10 / 1000.0);
    EXPECT_DOUBLE_EQ(extent.height, 20);
  }
}

// Only the Bates text fills the settings' numbers: codes in the other patterns set nothing.
TEST(StampSettings, OnlyTheBatesTextFillsTheContext) {
  StampOptions options = BatesOptions("[doc-number:3] [bates-number:0050]");
  options.page_label_pattern = "[doc-number:9][bates-number:7]";
  options.document_name_pattern = "[first-bates:0400]";
  const StampSettings settings(options);
  EXPECT_EQ(settings.Context().Number(TokenKind::kDocNumber), 3);
  EXPECT_EQ(settings.Context().Number(TokenKind::kBatesNumber), 50);
  EXPECT_EQ(settings.Context().Number(TokenKind::kFirstBates), 50);
}

TEST(StampSettings, BeginDocumentStartsAtTheCurrentNumbers) {
  StampSettings settings(BatesOptions("[doc-number:4] ABC000120"));
  settings.BeginDocument(u"/cases/Vol 1/Exhibit A.PDF", 7);
  const NamePatternContext& context = settings.Context();
  EXPECT_EQ(context.Number(TokenKind::kBatesNumber), 120);
  EXPECT_EQ(context.Number(TokenKind::kFirstBates), 120);
  EXPECT_EQ(context.Number(TokenKind::kLastBates), 126);
  EXPECT_EQ(context.Number(TokenKind::kPageCount), 7);
  EXPECT_EQ(context.Number(TokenKind::kDocNumber), 4);
  EXPECT_EQ(context.FileName(), "Exhibit A");
}

// The range of a 3-page document that is first stamped at Bates number 1 or, as the second
// document of a run, at 4.
TEST(StampSettings, BatesRangeAndRunLogText) {
  struct Case {
    std::string bates_text;
    std::string page_label_pattern;
    bool first_pages_only;
    BatesRange first_document;
    std::string log_text;
    BatesRange second_document;
  };
  for (const Case& c : {
           Case{"ABC000001",
                "",
                false,
                {"000001", "000003"},
                "000001-000003 ",
                {"000004", "000006"}},
           // First pages only: the range is the one number the document takes.
           Case{
               "ABC000001", "", true, {"000001", "000001"}, "000001-000001 ", {"000002", "000002"}},
           // Labels: the label pattern renders the ends, in its own width.
           Case{"ABC000001",
                "P-[bates-number]",
                false,
                {"P-1", "P-3"},
                "000001-000003 ",
                {"P-4", "P-6"}},
           // The ends are the first and the last page, whichever pages were stamped.
           Case{"ABC000001",
                "[bates-number] p[page-number]/[page-count]",
                false,
                {"1 p1/3", "3 p3/3"},
                "000001-000003 ",
                {"4 p1/3", "6 p3/3"}},
           Case{"ABC000001",
                "[bates-number] p[page-number]",
                true,
                {"1 p1", "1 p1"},
                "000001-000001 ",
                {"2 p1", "2 p1"}},
           Case{"[bates-number]", "", false, {"1", "3"}, "1-3 ", {"4", "6"}},
           // No Bates number: no range, while the run log still counts the pages.
           Case{"[no-bates-number] Confidential", "", false, {}, "1-3 ", {}},
       }) {
    SCOPED_TRACE(c.bates_text + " | " + c.page_label_pattern);
    StampOptions options = BatesOptions(c.bates_text);
    options.page_label_pattern = c.page_label_pattern;
    options.first_pages_only = c.first_pages_only;
    StampSettings settings(options);
    numerel::RequestWrapper request;
    BuildStampRequest(settings, u"/d/one.pdf", 3, request);
    EXPECT_EQ(settings.GetBatesRange(), c.first_document);
    EXPECT_EQ(settings.FormatBatesRange(), c.log_text);
    settings.BeginDocument(u"/d/two.pdf", 3);
    EXPECT_EQ(settings.GetBatesRange(), c.second_document);
  }
}

TEST(StampSettings, DocumentNames) {
  struct Case {
    std::string pattern;
    std::u16string suffix;
    std::u16string name;
  };
  for (const Case& c : {
           Case{"", u".pdf", u""},
           // Renders empty: the document keeps its name whatever the suffix.
           Case{"[no-bates-number]  ", u".pdf", u""},
           Case{"[no-bates-number]", u"", u""},
           Case{"[no-bates-number][first-bates:000001]-[last-bates:000002]", u".pdf",
                u"000004-000005.pdf"},
           Case{"[file-name] [bates-number]", u".tif", u"Pièce 4.tif"},
       }) {
    SCOPED_TRACE(c.pattern);
    StampOptions options = BatesOptions("ABC000001");
    options.document_name_pattern = c.pattern;
    StampSettings settings(options);
    numerel::RequestWrapper request;
    BuildStampRequest(settings, u"/d/one.pdf", 3, request);
    settings.BeginDocument(u"/d/Pièce.tif", 2);
    EXPECT_EQ(settings.BuildDocumentName(c.suffix), c.name);
  }
}

// The run job sends a document again from the copy taken when its request was built.
TEST(StampSettings, CloneAndRestartRebuildTheSameRequest) {
  StampOptions options = BatesOptions("ABC000001");
  options.alternate = true;
  options.page_label_pattern = "[bates-number]";
  StampSettings settings(options);
  numerel::RequestWrapper first;
  BuildStampRequest(settings, u"/d/one.pdf", 3, first);
  StampSettings copy = settings.Clone();

  // The original goes on with the next document and leaves the copy alone.
  numerel::RequestWrapper second;
  BuildStampRequest(settings, u"/d/two.pdf", 2, second);
  EXPECT_EQ(StampTexts(second), (Texts{"ABC000004", "ABC000005"}));
  EXPECT_EQ(copy.Context().Number(TokenKind::kBatesNumber), 4);

  EXPECT_EQ(copy.RestartDocument(), 1);
  numerel::RequestWrapper again;
  BuildStampRequest(copy, u"/d/one.pdf", 3, again);
  EXPECT_EQ(again.SerializeAsString(), first.SerializeAsString());
  EXPECT_EQ(StampTexts(again), (Texts{"ABC000001", "ABC000002", "ABC000003"}));
}

}  // namespace
}  // namespace numdesk
