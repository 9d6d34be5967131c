#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "page_fixtures.hpp"
#include "pdf/page_attributes.hpp"
#include "pdf/page_geometry.hpp"
#include "platform/log.hpp"

namespace quirepdf::pdf {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::first_page;
using quirepdf::testing::load_memory;
using quirepdf::testing::page_stacks;
using quirepdf::testing::pdf_with_pages;

template <class T>
std::string shown(const platform::Result<T>& value) {
  if (!value) return "error: " + value.error().text();
  return testing::compact(value->to_object());
}

// The page's geometry with the given entries (the root node has `root_entries`).
struct OnePage {
  explicit OnePage(const std::string& page_entries, const std::string& root_entries = {})
      : document(load_memory(pdf_with_pages(root_entries, {page_entries}))),
        stack(first_page(document)) {}
  cos::Document document;
  PageStack stack;
};

TEST(PageBox, CropBoxCutsTheMediaBox) {
  struct Case {
    std::string_view entries;
    std::string_view box;
  };
  const Case cases[] = {
      {"/MediaBox[0 0 612 792]", "[0 0 612 792]"},
      {"/MediaBox[612 792 0 0]", "[0 0 612 792]"},
      {"/MediaBox[0 0 612 792]/CropBox[-10 -10 1000 1000]", "[0 0 612 792]"},
      {"/MediaBox[0 0 612 792]/CropBox[10 20 300 400]", "[10 20 300 400]"},
      {"/MediaBox[0 0 612 792]/CropBox[1 2 3]", "[0 0 612 792]"},  // unusable crop box
      {"/MediaBox[0 0 612 792]/CropBox(x)", "[0 0 612 792]"},
      {"/MediaBox[0 0 612]", "error: invalid data"},
      {"/CropBox[0 0 100 100]", "error: Type mismatch. Expected Rectangle, found null."},
  };
  for (const Case& c : cases) {
    OnePage page{std::string(c.entries)};
    EXPECT_EQ(shown(page_box(page.document, page.stack)), c.box) << c.entries;
  }
  // Boxes that do not overlap give an inverted rectangle, kept as it is.
  OnePage disjoint{"/MediaBox[200 200 300 300]/CropBox[0 0 100 100]"};
  auto box = page_box(disjoint.document, disjoint.stack);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(*box, (Rectangle{200, 200, 100, 100}));
}

TEST(PageBox, InheritedFromAncestors) {
  OnePage page{"/CropBox[0 0 100 100]", "/MediaBox[0 0 612 792]"};
  EXPECT_EQ(shown(page_box(page.document, page.stack)), "[0 0 100 100]");
  // Without a media box anywhere the trace of the rectangle reader shows why.
  OnePage none{"/Rotate 90"};
  Capture capture;
  EXPECT_EQ(
      shown(place_text_block(none.document, none.stack, {10, 10, false, Alignment::Left, 5, 10})),
      "error: Type mismatch. Expected Rectangle, found null.");
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::pdf"),
            (std::vector<std::string>{"rectangle was null", "rectangle was null"}));
}

TEST(PageRotation, MatricesTurnThePageAsDisplayed) {
  struct Case {
    std::string_view entries;
    std::string_view matrix;
    std::string_view turned_box;
  };
  const Case cases[] = {
      {"", "[1 0 -0 1 0 0]", "[0 0 612 792]"},
      {"/Rotate 90", "[0 -1 1 0 0 612]", "[0 0 792 612]"},
      {"/Rotate -270", "[0 -1 1 0 0 612]", "[0 0 792 612]"},
      {"/Rotate -90", "[0 1 -1 0 792 0]", "[0 0 792 612]"},
      {"/Rotate 270", "[0 1 -1 0 792 0]", "[0 0 792 612]"},
      {"/Rotate 180", "[-1 0 -0 -1 612 792]", "[0 0 612 792]"},
      {"/Rotate 360", "[1 0 -0 1 0 0]", "[0 0 612 792]"},
      {"/Rotate(90)", "[1 0 -0 1 0 0]", "[0 0 612 792]"},  // unusable: no rotation
  };
  for (const Case& c : cases) {
    OnePage page{"/MediaBox[0 0 612 792]" + std::string(c.entries)};
    EXPECT_EQ(shown(page_rotation_matrix(page.document, page.stack)), c.matrix) << c.entries;
    EXPECT_EQ(shown(rotated_page_box(page.document, page.stack)), c.turned_box) << c.entries;
  }
  // A box away from the origin is moved to it.
  OnePage shifted{"/MediaBox[100 200 712 992]/Rotate 90"};
  EXPECT_EQ(shown(page_rotation_matrix(shifted.document, shifted.stack)), "[0 -1 1 0 -200 712]");
  EXPECT_EQ(shown(rotated_page_box(shifted.document, shifted.stack)), "[0 0 792 612]");
}

// As readers take /Rotate: a multiple of 90 is one of the four quarter turns, exactly; any
// other value shows the page unturned.
TEST(PageRotation, OnlyMultiplesOfNinetyTurnThePage) {
  struct Case {
    std::string_view rotate;
    double degrees;
  };
  const Case cases[] = {
      {"450", 90},
      {"-450", 270},
      {"720", 0},
      {"-180", 180},
      {"90.0", 90},
      {"45", 0},
      {"-45", 0},
      {"90.5", 0},
      {"1", 0},
      {"1e400", 0},
      {"-1e400", 0},
      {"9007199254740993", 0},    // 2^53+1, read as the double 2^53
      {"9007199254740870", 270},  // a multiple of 90 that a double holds exactly
  };
  for (const Case& c : cases) {
    OnePage page{"/MediaBox[0 0 612 792]/Rotate " + std::string(c.rotate)};
    EXPECT_EQ(page_rotation(page.document, page.stack), c.degrees) << c.rotate;
  }
  // 450 gives the quarter turn's exact matrix, 45 none at all.
  OnePage quarter{"/MediaBox[0 0 612 792]/Rotate 450"};
  EXPECT_EQ(shown(page_rotation_matrix(quarter.document, quarter.stack)), "[0 -1 1 0 0 612]");
  OnePage tilted{"/MediaBox[0 0 100 200]/Rotate 45"};
  EXPECT_EQ(shown(page_rotation_matrix(tilted.document, tilted.stack)), "[1 0 -0 1 0 0]");
  EXPECT_EQ(shown(rotated_page_box(tilted.document, tilted.stack)), "[0 0 100 200]");
}

// /UserUnit belongs to the page alone: no ancestor's value, and nothing but a positive finite
// number, changes the unit.
TEST(PageUserUnit, ThePagesOwnPositiveNumber) {
  struct Case {
    std::string_view page_entries;
    std::string_view root_entries;
    double unit;
  };
  const Case cases[] = {
      {"", "", 1},
      {"/UserUnit 2", "", 2},
      {"/UserUnit 1.5", "", 1.5},
      {"/UserUnit 9 0 R", "", 0.5},
      {"/UserUnit 0", "", 1},
      {"/UserUnit -2", "", 1},
      {"/UserUnit 1e400", "", 1},
      {"/UserUnit(2)", "", 1},
      {"", "/UserUnit 2", 1},
  };
  for (const Case& c : cases) {
    auto document =
        load_memory(pdf_with_pages("/MediaBox[0 0 612 792]" + std::string(c.root_entries),
                                   {std::string(c.page_entries)}, {{9, "0.5"}}));
    EXPECT_EQ(page_user_unit(document, first_page(document)), c.unit)
        << c.page_entries << c.root_entries;
  }
}

TEST(PageRotation, InheritanceStopsAtTheFirstEntry) {
  auto document = load_memory(pdf_with_pages("/Rotate 90/MediaBox[0 0 612 792]",
                                             {"", "/Rotate(x)", "/Rotate 9 0 R"}, {{9, "180"}}));
  auto stacks = page_stacks(document);
  ASSERT_EQ(stacks.size(), 3u);
  EXPECT_EQ(page_rotation(document, stacks[0]), 90);
  EXPECT_EQ(page_rotation(document, stacks[1]), 0);  // the root's 90 is not consulted
  EXPECT_EQ(page_rotation(document, stacks[2]), 180);
}

TEST(PageRotation, NonFiniteGeometryIsRefused) {
  for (std::string_view entries : {"/MediaBox[-1e400 0 1e400 792]"}) {
    OnePage page{std::string(entries)};
    EXPECT_FALSE(page_rotation_matrix(page.document, page.stack).has_value()) << entries;
    EXPECT_FALSE(
        (place_text_block(page.document, page.stack, {10, 10, true, Alignment::Right, 5, 10})))
        << entries;
  }
  // A finite page with a block of infinite width has no place either.
  OnePage page{"/MediaBox[0 0 612 792]"};
  const TextBlockPlacement infinite{
      std::numeric_limits<double>::infinity(), 10, true, Alignment::Center, 5, 10};
  EXPECT_FALSE(place_text_block(page.document, page.stack, infinite));
}

TEST(PlaceTextBlock, EdgesAlignmentsAndRotation) {
  struct Case {
    std::string_view entries;
    TextBlockPlacement placement;
    std::string_view matrix;
  };
  const Case cases[] = {
      {"", {100, 12, false, Alignment::Center, 36, 12}, "[1 0 0 1 256 36]"},
      {"", {100, 12, true, Alignment::Right, 20, 12}, "[1 0 0 1 492 760]"},
      {"", {100, 12, true, Alignment::Left, 20, 12}, "[1 0 0 1 20 760]"},
      // Two lines: the first baseline lies one line above the last, which sits at the distance.
      {"", {100, 24, false, Alignment::Left, 36, 12}, "[1 0 0 1 36 48]"},
      {"/Rotate 90", {100, 12, false, Alignment::Center, 36, 12}, "[0 1 -1 0 576 346]"},
      {"/Rotate 180", {100, 12, false, Alignment::Left, 36, 12}, "[-1 -0 0 -1 576 756]"},
      {"/Rotate 270", {100, 12, true, Alignment::Right, 20, 12}, "[0 -1 1 0 580 120]"},
  };
  for (const Case& c : cases) {
    OnePage page{"/MediaBox[0 0 612 792]" + std::string(c.entries)};
    EXPECT_EQ(shown(place_text_block(page.document, page.stack, c.placement)), c.matrix)
        << c.entries << " " << static_cast<int>(c.placement.alignment);
  }
}

// A block wider than the page as it is displayed runs past its edge: the width that counts is
// the turned page's, and a block that ends on the edge still fits.
TEST(FitTextBlock, ABlockPastTheDisplayedPagesEdgeIsWiderThanThePage) {
  struct Case {
    std::string_view entries;
    TextBlockPlacement placement;
    bool wider;
  };
  const Case cases[] = {
      {"/MediaBox[0 0 100 100]", {121, 24, false, Alignment::Center, 14, 24}, true},
      {"/MediaBox[0 0 100 100]", {121, 24, false, Alignment::Right, 14, 24}, true},
      {"/MediaBox[0 0 100 100]", {90, 24, false, Alignment::Left, 14, 24}, true},
      {"/MediaBox[0 0 100 100]", {86, 24, false, Alignment::Left, 14, 24}, false},
      {"/MediaBox[0 0 100 100]", {100, 24, false, Alignment::Center, 14, 24}, false},
      {"/MediaBox[0 0 100 300] /Rotate 90", {200, 24, false, Alignment::Center, 14, 24}, false},
      {"/MediaBox[0 0 300 100] /Rotate 270", {200, 24, true, Alignment::Left, 14, 24}, true},
  };
  for (const Case& c : cases) {
    OnePage page{std::string(c.entries)};
    const auto placed = fit_text_block(page.document, page.stack, c.placement);
    ASSERT_TRUE(placed) << placed.error().text();
    EXPECT_EQ(placed->wider_than_page, c.wider)
        << c.entries << " " << c.placement.width << " " << static_cast<int>(c.placement.alignment);
    EXPECT_EQ(shown(platform::Result<Matrix>(placed->matrix)),
              shown(place_text_block(page.document, page.stack, c.placement)));
  }
}

}  // namespace
}  // namespace quirepdf::pdf
