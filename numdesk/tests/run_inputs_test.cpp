// A run's inputs without the pages: stamp settings from the pages' values, numbered for the
// whole list, and the documents of the list's rows.
#include <gtest/gtest.h>

#include <QObject>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runs/run_actions.hpp"
#include "runs/run_inputs.hpp"
#include "stamp/location_bits.hpp"
#include "stamp_options.hpp"

namespace numdesk {
namespace {

using Texts = std::vector<std::string>;

// The pages' values as the Run page gives them.
StampOptions PageValues() {
  // A Bates text ending in 000005, so numbering starts at 5, stamped at the top right with
  // alternating sides, plus patterns for page labels and document names.
  StampOptions options;
  options.bates_text = "\xC3\x84pfel 000005";
  options.location_bits = kLocationTop | kLocationRight;
  options.alternate = true;
  options.distance_in_points = 36;
  options.font_index = 5;
  options.font_size_in_points = 9;
  options.dodge = true;
  options.page_label_pattern = "P[bates-number]";
  options.document_name_pattern = "Doc [first-bates]";
  options.first_pages_only = true;  // not the action's: left to the assembly
  return options;
}

// The stamps of a document, as the engine gets them.
struct Stamps {
  Texts texts;
  std::vector<numerel::Location> locations;
  Texts labels;
};

// Builds the engine request for one document and reads back its texts, locations and labels. The
// size, distance and dodge from PageValues must reach every spec, and font index 5 must give
// Helvetica-Bold.
Stamps StampsOf(StampSettings& settings, std::u16string_view path, std::int32_t pages) {
  numerel::RequestWrapper request;
  BuildStampRequest(settings, path, pages, request);
  Stamps stamps{StampTexts(request), {}, {}};
  for (const auto& spec : request.stamp().stamp_specs()) {
    stamps.locations.push_back(spec.location());
    EXPECT_EQ(spec.font_size_in_points(), 9.0F);
    EXPECT_EQ(spec.distance_in_points(), 36.0F);
    EXPECT_TRUE(spec.dodge());
  }
  EXPECT_EQ(request.stamp().font(), "Helvetica-Bold");
  for (const auto& label : request.stamp().page_labels()) stamps.labels.push_back(label.label());
  return stamps;
}

TEST(RunInputs, SettingsAreThePagesValuesNumberedForTheWholeList) {
  // A 10-page and a 2-page document.
  const ListCounts list{.documents = 2, .total_pages = 12};
  const auto all = AssembleStampSettings(PageValues(), run_actions::kStampAll, list);
  // The numbers run from 5 over all 12 pages of the list, so the last one is 5 + 12 - 1 = 16.
  EXPECT_EQ(all->Context().Number(TokenKind::kBatesCount), 5 + 12 - 1);
  EXPECT_EQ(all->Context().Number(TokenKind::kDocCount),
            all->Context().Number(TokenKind::kDocNumber) + 1);
  const Stamps first = StampsOf(*all, u"/d/a.pdf", 3);
  EXPECT_EQ(first.texts,
            (Texts{"\xC3\x84pfel 000005", "\xC3\x84pfel 000006", "\xC3\x84pfel 000007"}));
  // Alternate flips right to left on every second page: pages 1 and 3 keep TopRight, and page 2
  // gets TopLeft.
  EXPECT_EQ(first.locations, (std::vector{numerel::TopRight, numerel::TopLeft, numerel::TopRight}));
  // Labels use the same numbers as the stamps, through the [bates-number] token.
  EXPECT_EQ(first.labels, (Texts{"P5", "P6", "P7"}));
  // The name pattern takes the document's first Bates number, 5, and keeps the suffix it is given.
  EXPECT_EQ(all->BuildDocumentName(u".pdf"), u"Doc 5.pdf");

  // Stamp First Pages numbers one page a document.
  const auto firsts = AssembleStampSettings(PageValues(), run_actions::kStampFirst, list);
  // With one stamped page per document, the list's two documents need the numbers 5 and 6, so the
  // last is 5 + 2 - 1 = 6.
  EXPECT_EQ(firsts->Context().Number(TokenKind::kBatesCount), 5 + 2 - 1);
  // Only the first of the 10 pages gets a stamp.
  EXPECT_EQ(StampsOf(*firsts, u"/d/a.pdf", 10).texts, (Texts{"\xC3\x84pfel 000005"}));
  // NextDocument moves the context on, so the second document continues at 6 instead of repeating
  // 5.
  firsts->Context().NextDocument();
  EXPECT_EQ(StampsOf(*firsts, u"/d/b.pdf", 2).texts, (Texts{"\xC3\x84pfel 000006"}));
}

TEST(RunInputs, AlternateIsKeptOnlyForAStampAtTheLeftOrRight) {
  // With no left or right bit the stamp is centred and alternating has no side to flip to, so
  // every page keeps the same centred location.
  for (const std::int32_t bits : {kLocationTop, kLocationBottom}) {
    StampOptions centred = PageValues();
    centred.location_bits = bits;
    // {1, 3} is a list of one document with three pages.
    const auto settings = AssembleStampSettings(centred, run_actions::kStampAll, {1, 3});
    const auto expected = bits == kLocationTop ? numerel::TopCenter : numerel::BottomCenter;
    EXPECT_EQ(StampsOf(*settings, u"/d/a.pdf", 3).locations,
              (std::vector{expected, expected, expected}));
  }
}

// The list as the list page shows it.
class Rows final : public ListedDocuments {
 public:
  // Holds the list page's rows as pairs of a path and its Pages-column text; at() throws for a row
  // outside them.
  explicit Rows(std::vector<std::pair<QString, QString>> rows) : rows_(std::move(rows)) {}
  int GetCount() const override { return static_cast<int>(rows_.size()); }
  QString GetPath(int row) const override { return rows_.at(row).first; }
  QString GetPagesText(int row) const override { return rows_.at(row).second; }

 private:
  std::vector<std::pair<QString, QString>> rows_;
};

TEST(RunInputs, DocumentsAreTheRowsInOrderWithTheirPagesReadAsNumbers) {
  // The Pages texts cover a number, an empty cell, a non-number, a value beyond the int32 range
  // and a negative value.
  const Rows rows({{"/d/a.pdf", "3"},
                   {"/d/\u00e9, b.tif", ""},
                   {"/d/c.pdf", "?"},
                   {"/d/d.pdf", "99999999999"},
                   {"/d/e.pdf", "-5"}});
  QObject list;
  const std::vector<RunDocument> documents = CollectRunDocuments(rows, &list);
  ASSERT_EQ(documents.size(), 5U);
  // Empty and non-numeric texts read as 0, the overflowing one is clamped to the int32 maximum,
  // and the negative one stays -5.
  const std::int32_t counts[] = {3, 0, 0, std::numeric_limits<std::int32_t>::max(), -5};
  for (int row = 0; row < 5; ++row) {
    // Every document points back to the list object, and its item id is its row.
    EXPECT_EQ(documents[row].list_window.data(), &list);
    EXPECT_EQ(documents[row].item_id, row);
    EXPECT_EQ(documents[row].path, rows.GetPath(row).toStdU16String());
    EXPECT_EQ(documents[row].page_count, counts[row]) << row;
  }
  // Label documents carry unsigned page counts, so the -5 must become 0 instead of wrapping to a
  // huge count.
  const std::vector<LabelDocument> labels = LabelDocumentsOf(documents);
  ASSERT_EQ(labels.size(), 5U);
  EXPECT_EQ(labels[1].path, u"/d/\u00e9, b.tif");
  EXPECT_EQ(labels[0].page_count, 3U);
  EXPECT_EQ(labels[4].page_count, 0U) << "no label sheet has fewer than no pages";
}

}  // namespace
}  // namespace numdesk
