#include <gtest/gtest.h>

#include "pdf_builder.hpp"
#include "render.hpp"
#include "save_fixtures.hpp"
#include "tool_run.hpp"

namespace quirepdf::cos {
namespace {

using quirepdf::testing::load_memory;
using quirepdf::testing::PdfBuilder;

// A document whose sections report 49 as the highest number: new objects start at 50.
Document fixture() {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</Type/Pages/Kids[]/Count 0>>");
  pdf.object(49, "(old)");
  const auto xref = pdf.classic_xref("/Size 50/Root 1 0 R");
  return load_memory(pdf.startxref(xref).bytes());
}

std::string shown(Document& document, std::uint32_t number) {
  return display_rendered(*document.get_object({number, 0}));
}

Object stream_of(const std::string& data) {
  return Object(
      Stream{Dictionary{{Name("Length"), Object::number(static_cast<double>(data.size()))}},
             StreamSource::in_memory(data)});
}

TEST(Compact, ValueOrderNumbersAndMerges) {
  Document document = fixture();
  ASSERT_EQ(document.add_object(stream_of("x")), 50u);
  ASSERT_EQ(document.add_object(Object(Dictionary{{Name("A"), Object::number(1)}})), 51u);
  ASSERT_EQ(document.add_object(Object(Dictionary{{Name("A"), Object::number(1)}})), 52u);
  document.update_object(
      2, 0, Object(Array{Object(Id{50, 0}), Object(Id{52, 0}), Object(Id{49, 0})}), {});
  document.compact_new_objects();
  EXPECT_EQ(document.next_object_number(), 52u);
  EXPECT_EQ(shown(document, 50), "<</A 1>>");
  EXPECT_EQ(display_rendered(*document.get_object({51, 0})),
            "<</Length 1>>\nstream\nyadayada\nendstream");
  // References follow; old objects keep theirs.
  EXPECT_EQ(shown(document, 2), "[51 0 R\n50 0 R\n49 0 R]");
  EXPECT_FALSE(document.cache().is_changed(52));
}

// New objects in runs already in order, runs of one, equal objects in different runs, and an
// odd number of runs: they are numbered in content order, each value once, and every
// reference names the number of its value.
TEST(Compact, RunsInOrderMergeIntoContentOrder) {
  const std::vector<std::string> added = {"d", "e", "f", "a", "b", "e", "z", "c", "a", "g",
                                          "h", "b", "b", "y", "x", "w", "c", "d"};
  Document document = fixture();
  Array kids;
  for (const std::string& value : added)
    kids.push(Object(Id{document.add_object(Object::parens_string(value)), 0}));
  document.update_object(2, 0, Object(std::move(kids)), {});
  document.compact_new_objects();

  const std::string distinct = "abcdefghwxyz";
  ASSERT_EQ(document.next_object_number(), 50u + distinct.size());
  for (std::size_t i = 0; i < distinct.size(); ++i)
    EXPECT_EQ(shown(document, 50 + static_cast<std::uint32_t>(i)),
              "(" + distinct.substr(i, 1) + ")");
  const Object pages = *document.get_object({2, 0});
  ASSERT_EQ(pages.as_array()->size(), added.size());
  for (std::size_t i = 0; i < added.size(); ++i)
    EXPECT_EQ(shown(document, (*pages.as_array())[i].as_ref()->index), "(" + added[i] + ")");
}

// Changes the tree node 2 to name new objects (two of them equal) and values of every kind.
void change_node(Document& document) {
  const std::uint32_t stream = document.add_object(stream_of("x"));
  const std::uint32_t first =
      document.add_object(Object(Dictionary{{Name("A"), Object::number(1)}}));
  const std::uint32_t second =
      document.add_object(Object(Dictionary{{Name("A"), Object::number(1)}}));
  document.update_object(
      2, 0,
      Object(Dictionary{
          {Name("Type"), Object::name("Pages")},
          {Name("Kids"), Array{Object(Id{second, 0}), Object(Id{stream, 0}), Object(Id{49, 0})}},
          {Name("Odd name#/"), Array{Object::parens_string("a (b) \\ c\n"),
                                     Object::hex_string(std::string("\x00\xff", 2)),
                                     Object::number(-0.5), Object::boolean(true), Object()}},
          {Name("Nested"), Dictionary{{Name("R"), Object(Id{first, 0})}}}}),
      {});
}

// A changed object of the file kept as its bytes: its references follow the compaction without
// reading it back, the save writes the same bytes as for the whole object, and asked for, it
// reads back whole.
TEST(Compact, FrozenObjectsFollowAndSaveAsWhole) {
  Document whole = fixture();
  Document frozen = fixture();
  change_node(whole);
  change_node(frozen);
  frozen.settle_object({2, 0});
  ASSERT_NE(frozen.cache().changed_entry(2)->frozen, nullptr);
  whole.compact_new_objects();
  frozen.compact_new_objects();
  EXPECT_EQ(frozen.next_object_number(), 52u);
  ASSERT_NE(frozen.cache().changed_entry(2)->frozen, nullptr);
  EXPECT_EQ(quirepdf::testing::saved_update(frozen), quirepdf::testing::saved_update(whole));
  EXPECT_EQ(shown(frozen, 2), shown(whole, 2));
  EXPECT_NE(shown(frozen, 2).find("/Kids[50 0 R 51 0 R 49 0 R]"), std::string::npos)
      << shown(frozen, 2);
}

TEST(Compact, SettlingDropsAnUnchangedObject) {
  Document document = fixture();
  ASSERT_TRUE(document.get_object({1, 0}));
  ASSERT_TRUE(document.cache().is_clean(1));
  document.settle_object({1, 0});
  EXPECT_FALSE(document.cache().is_clean(1));
  EXPECT_EQ(shown(document, 1), "<</Type/Catalog\n/Pages 2 0 R>>");
}

TEST(Compact, NothingNewLeavesTheDocumentAlone) {
  Document document = fixture();
  document.compact_new_objects();
  EXPECT_EQ(document.next_object_number(), 50u);
  document.update_object(49, 0, Object::number(1), {});
  document.compact_new_objects();
  EXPECT_EQ(document.next_object_number(), 50u);
  EXPECT_EQ(shown(document, 49), "1");
}

TEST(Compact, GapsCloseAndTrailerFollows) {
  Document document = fixture();
  for (int i = 0; i < 5; ++i) document.reserve_object_number();
  const std::uint32_t number = document.add_object(Object::parens_string("info"));
  ASSERT_EQ(number, 55u);
  Dictionary trailer = document.trailer();
  trailer.insert(Name("Info"), Object(Id{55, 0}));
  document.set_trailer(trailer);
  document.compact_new_objects();
  EXPECT_EQ(document.next_object_number(), 51u);
  EXPECT_EQ(shown(document, 50), "(info)");
  EXPECT_EQ(display_rendered(*document.trailer().get("Info")), "50 0 R");
}

TEST(Compact, ThreeLevelsMergeAndAFourthIsLeft) {
  Document document = fixture();
  // Two identical chains: dictionary -> dictionary -> dictionary -> stream.
  std::vector<std::uint32_t> tops;
  for (int copy = 0; copy < 2; ++copy) {
    const std::uint32_t stream = document.add_object(stream_of("font"));
    std::uint32_t below = stream;
    for (int level = 0; level < 3; ++level)
      below = document.add_object(Object(Dictionary{{Name("Next"), Object(Id{below, 0})}}));
    tops.push_back(below);
  }
  document.update_object(2, 0, Object(Array{Object(Id{tops[0], 0}), Object(Id{tops[1], 0})}), {});
  document.compact_new_objects();
  // Three passes merge the stream and two dictionary levels; the top pair stays apart.
  EXPECT_EQ(document.next_object_number(), 50u + 5u);
  const Object pages = *document.get_object({2, 0});
  const Array& kids = *pages.as_array();
  EXPECT_FALSE(kids[0].eq(kids[1]));
}

// Objects written by an earlier save are old ones: a later compaction numbers new objects after
// them, so the first update's objects keep their numbers and their contents.
TEST(Compact, NumbersAfterWhatTheLastSaveWrote) {
  Document document = fixture();
  const auto reference_from_pages = [&](std::vector<Object> kids) {
    document.update_object(2, 0, Object(Array(std::move(kids))), {});
  };
  const std::uint32_t first = document.add_object(Object::parens_string("first"));
  reference_from_pages({Object(Id{first, 0})});
  document.compact_new_objects();
  quirepdf::testing::saved_update(document);
  ASSERT_EQ(document.next_object_number(), 51u);

  const std::uint32_t second = document.add_object(Object::parens_string("second"));
  reference_from_pages({Object(Id{50, 0}), Object(Id{second, 0})});
  document.compact_new_objects();
  EXPECT_EQ(document.next_object_number(), 52u);
  quirepdf::testing::saved_update(document);

  quirepdf::testing::TempDir folder;
  const auto path = folder.write("saved.pdf", quirepdf::testing::bytes_of(document));
  const auto object = [&](int number) {
    return quirepdf::testing::run_tool_capturing(
               {"qpdf", "--show-object=" + std::to_string(number), path.string()})
        .out;
  };
  EXPECT_EQ(object(50), "(first)\n");
  EXPECT_EQ(object(51), "(second)\n");
  EXPECT_EQ(object(2), "[ 50 0 R 51 0 R ]\n");
}

}  // namespace
}  // namespace quirepdf::cos
