/*
 * Checks how a document walks a path of keys, from the trailer or from a given object, and hands
 * the value at the last key to an action. Missing keys are created only with create. With
 * make_indirect, each created intermediate dictionary gets a new object number, while the last
 * key's value stays direct. A change reached through a reference is stored in the referenced
 * object, and a failing action stores nothing. Each test opens a fresh fixture, so new numbers
 * start at 14 every time. For an int action, the call returns the action's value, or 0 when the
 * path ends before the action runs.
 */
#include <gtest/gtest.h>

#include "cos/mutate.hpp"
#include "pdf_builder.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::cos {
namespace {

using quirepdf::testing::PdfBuilder;

// Objects 1 to 4 form a one-page tree with a font, and 10 and 11 are strings for mutate_each.
// Objects 12 and 13 refer to each other, forming a reference cycle. /Size 14 makes 14 the first
// number given to created objects.
Document open_fixture() {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>")
      .object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .object(3, "<</Type/Page/Parent 2 0 R/Font 4 0 R>>")
      .object(4, "<</Type/Font/Name/F1>>")
      .object(10, "(ten)")
      .object(11, "(eleven)")
      .object(12, "13 0 R")
      .object(13, "12 0 R");
  const auto xref = pdf.classic_xref("/Size 14/Root 1 0 R");
  auto document =
      Document::load(std::make_unique<MemoryReadWriteSeek>(pdf.startxref(xref).bytes()), "m.pdf");
  EXPECT_TRUE(document.has_value());
  return std::move(*document);
}

std::string shown(Document& document, Id id) { return display_rendered(*document.get_object(id)); }

// Builds an action that overwrites whatever the path reaches with the given number and reports a
// count of 1.
const auto set_number = [](double value) {
  return [value](Document&, Object& target) -> platform::Result<int> {
    target = Object::number(value);
    return 1;
  };
};

TEST(Mutate, TrailerCreateAndMakeIndirect) {
  Document document = open_fixture();
  Object received = Object::number(-1);
  auto result =
      document.mutate_trailer({"Info"}, MutateOptions{.create = true, .make_indirect = true},
                              [&](Document&, Object& value) -> platform::Result<int> {
                                // Records what the action saw at Info: the key was missing, so the
                                // value created for it is null.
                                received = value;
                                value = Object::parens_string("info");
                                return 7;
                              });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 7);
  EXPECT_TRUE(received.is_null());  // the last key is never made indirect
  EXPECT_EQ(display_rendered(*document.trailer().get("Info")), "(info)");

  Document second = open_fixture();
  // Here Info is not the last key, so it is created as a dictionary and made indirect as object
  // 14, which then holds ModDate. Storing the new reference in the trailer marks the trailer
  // changed.
  auto dated = second.mutate_trailer(
      {"Info", "ModDate"}, MutateOptions{.create = true, .make_indirect = true}, set_number(5));
  ASSERT_TRUE(dated.has_value());
  EXPECT_EQ(display_rendered(*second.trailer().get("Info")), "14 0 R");
  EXPECT_EQ(shown(second, {14, 0}), "<</ModDate 5>>");
  EXPECT_TRUE(second.trailer_changed());
}

TEST(Mutate, NestedCreationNumbersInWalkOrder) {
  Document document = open_fixture();
  // PieceInfo and Numerel are created in walk order and numbered 14 and 15. Root already exists as
  // a reference, so the new key is stored into object 1, and Fonts, the last key, holds the number
  // directly.
  auto done =
      document.mutate_trailer({"Root", "PieceInfo", "Numerel", "Fonts"},
                              MutateOptions{.create = true, .make_indirect = true}, set_number(1));
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(shown(document, {1, 0}), "<</Type/Catalog\n/Pages 2 0 R\n/PieceInfo 14 0 R>>");
  EXPECT_EQ(shown(document, {14, 0}), "<</Numerel 15 0 R>>");
  EXPECT_EQ(shown(document, {15, 0}), "<</Fonts 1>>");
  // The trailer itself still names the same catalog.
  EXPECT_FALSE(document.trailer_changed());
}

TEST(Mutate, MissingKeyWithoutCreateChangesNothing) {
  Document document = open_fixture();
  // With default options there is no create, so the walk stops at Missing and the action never
  // runs. The result is 0 rather than set_number's 1.
  auto counted = document.mutate_trailer({"Root", "Missing", "Deeper"}, {}, set_number(1));
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(*counted, 0);
  EXPECT_FALSE(document.has_changes());
}

TEST(Mutate, FailingActionLeavesTrailerAndObjectsAlone) {
  Document document = open_fixture();
  const std::uint32_t next = document.next_object_number();
  // Info and A are created and numbered before the action runs on B; the action's failure discards
  // them but not their numbers.
  auto failed = document.mutate_trailer({"Info", "A", "B"},
                                        MutateOptions{.create = true, .make_indirect = true},
                                        [](Document&, Object&) -> platform::Result<void> {
                                          return platform::fail(platform::MessageError{"no"});
                                        });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text(), "no");
  EXPECT_EQ(document.trailer().get("Info"), nullptr);
  EXPECT_FALSE(document.has_changes());
  EXPECT_EQ(document.next_object_number(), next + 2);  // two dictionaries were numbered
}

TEST(Mutate, ReferencesAreStoredBackOrRedirected) {
  Document document = open_fixture();
  // Through a reference: the referenced object is changed.
  ASSERT_TRUE(document.mutate_trailer({"Root", "Pages", "Count"}, {}, set_number(2)).has_value());
  EXPECT_EQ(shown(document, {2, 0}), "<</Type/Pages\n/Count 2\n/Kids[3 0 R]>>");
  // An action that puts a reference in place redirects the entry; object 4 stays.
  Object page = *document.get_object({3, 0});
  // Runs on a copy of page 3's dictionary. The reference that the action stores replaces the Font
  // entry itself and is not written into object 4.
  auto redirected =
      mutate(document, page, {"Font"}, {}, [](Document&, Object& font) -> platform::Result<void> {
        font = Object(Id{10, 0});
        return {};
      });
  ASSERT_TRUE(redirected.has_value());
  EXPECT_EQ(display_rendered(*page.as_dictionary()->get("Font")), "10 0 R");
  EXPECT_FALSE(document.cache().is_changed(4));
}

TEST(Mutate, KeepFirst) {
  Document document = open_fixture();
  const ObjectPath count{"Root", "Pages", "Count"};
  ASSERT_TRUE(document.mutate_trailer(count, {}, set_number(2)).has_value());
  ASSERT_TRUE(
      document.mutate_trailer(count, MutateOptions{.keep_first = true}, set_number(3)).has_value());
  EXPECT_EQ(shown(document, {2, 0}), "<</Type/Pages\n/Count 2\n/Kids[3 0 R]>>");
  ASSERT_TRUE(document.mutate_trailer(count, {}, set_number(4)).has_value());
  EXPECT_EQ(shown(document, {2, 0}), "<</Type/Pages\n/Count 4\n/Kids[3 0 R]>>");
}

TEST(Mutate, EachElementAndCycles) {
  Document document = open_fixture();
  Array array{Object(Id{10, 0}), Object(Id{11, 0}), Object::number(1)};
  // Elements that are references are followed, so the action changes objects 10 and 11 themselves.
  // The walk stops at the first failure, and object 10's earlier change stays.
  auto failed =
      mutate_each(document, array, {}, [](Document&, Object& value) -> platform::Result<void> {
        if (*value.as_string_bytes() == "eleven")
          return platform::fail(platform::MessageError{"stop"});
        value = Object::parens_string("changed");
        return {};
      });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(shown(document, {10, 0}), "(changed)");
  EXPECT_EQ(shown(document, {11, 0}), "(eleven)");

  // 12 and 13 refer to each other: the walk ends with an error instead of looping.
  Object start(Id{12, 0});
  // create is on, so the walk is not ended by a missing key; the loop between 12 and 13 is what
  // ends it.
  auto looped = mutate(document, start, {"Key"}, MutateOptions{.create = true}, set_number(1));
  ASSERT_FALSE(looped.has_value());
  EXPECT_NE(looped.error().text().find("reference chain loops back"), std::string::npos);
}

}  // namespace
}  // namespace quirepdf::cos
