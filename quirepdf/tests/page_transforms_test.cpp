/*
 * Checks how a transformation matrix is pushed into a page's pattern resources and annotations.
 * Each test builds a document from numbered object bodies and parses a resource dictionary,
 * annotation or /Annots value. It then calls mutate_each_matrix, transform_annotation or
 * mutate_each_annotation and compares the compact text of what changed with the document's change
 * cache. Objects reached through references are rewritten in the document and marked changed,
 * while direct values are edited where they sit. An object reached twice takes the transformation
 * only once.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cos/pdf_error.hpp"
#include "object_store_fake.hpp"
#include "page_fixtures.hpp"
#include "pdf/annotation_transform.hpp"
#include "pdf/page_transforms.hpp"
#include "platform/log.hpp"

namespace quirepdf::pdf {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::compact;
using quirepdf::testing::load_memory;
using quirepdf::testing::parse_single;
using quirepdf::testing::pdf_with_pages;
using quirepdf::testing::shown;

// A uniform half scale with no translation. Composed with a form's [1 0 0 1 5 10] it gives [0.5 0
// 0 0.5 2.5 5], and a form without /Matrix simply takes it.
const Matrix kHalf{0.5, 0, 0, 0.5, 0, 0};
// Options handed to transform_annotation for the /Rect entry; unlike the appearance options they
// do not ask for create.
constexpr cos::MutateOptions kRectOptions{.keep_first = true, .make_indirect = true};
constexpr cos::MutateOptions kAppearanceOptions{
    .create = true, .keep_first = true, .make_indirect = true};

// A document whose objects 10 and up are the given ones.
cos::Document document_with(const std::vector<std::pair<std::uint32_t, std::string>>& objects) {
  return load_memory(pdf_with_pages("", {""}, objects));
}

// Object 10 is a pattern stream with a doubling /Matrix, 11 is a pattern stream without one, and
// 12 is a plain string. One document thus covers composing, setting and values that are no
// pattern.
const std::vector<std::pair<std::uint32_t, std::string>> kPatterns{
    {10, "<</PatternType 1/Matrix[2 0 0 2 0 0]/Length 3>>stream\nabc\nendstream"},
    {11, "<</PatternType 1/Length 3>>stream\nxyz\nendstream"},
    {12, "(not a pattern)"}};

TEST(PatternTransform, ComposesOrSetsEveryMatrix) {
  auto document = document_with(kPatterns);
  // The stream's raw bytes, kept so that a later check can show that only its dictionary was
  // rewritten.
  const auto data_before = document.get_object({10, 0})->as_stream()->source;
  cos::Object patterns = parse_single("<</P1 10 0 R/P2 11 0 R/P3 5/P4<</PatternType 2>>>>");
  // The next free number is read before the call because the new dictionary for /P3 takes it in
  // the expected text.
  const std::uint32_t n = document.next_object_number();
  // Worked: pattern 10's [2 0 0 2 0 0] under [0.5 0 0 0.5 10 20] gives scale 2 times 0.5 = 1 with
  // offset 10 20, hence [1 0 0 1 10 20]. Pattern 11 has no matrix and takes the transform as it
  // is.
  ASSERT_TRUE(mutate_each_matrix(document, patterns, {0.5, 0, 0, 0.5, 10, 20}));

  EXPECT_EQ(compact(*document.get_object({10, 0})->as_stream()->dictionary.get("Matrix")),
            "[1 0 0 1 10 20]");
  EXPECT_EQ(compact(*document.get_object({11, 0})->as_stream()->dictionary.get("Matrix")),
            "[0.5 0 0 0.5 10 20]");
  EXPECT_TRUE(document.cache().is_changed(10));
  EXPECT_TRUE(document.cache().is_changed(11));
  EXPECT_EQ(document.get_object({10, 0})->as_stream()->source, data_before);  // data untouched
  // A value that is no pattern becomes a new dictionary holding only the matrix; a direct
  // pattern dictionary is changed in place.
  EXPECT_EQ(
      compact(patterns),
      fmt::format(
          "<</P1 10 0 R/P2 11 0 R/P3 {} 0 R/P4<</Matrix[0.5 0 0 0.5 10 20]/PatternType 2>>>>", n));
  EXPECT_EQ(shown(document, {n, 0}), "<</Matrix[0.5 0 0 0.5 10 20]>>");
}

// Pattern 10 is reached from two resource dictionaries. The first call takes its scale from 2 to
// 1, and the second leaves it at 1 rather than halving it again to 0.5.
TEST(PatternTransform, SharedPatternChangesOnce) {
  auto document = document_with(kPatterns);
  cos::Object first_page = parse_single("<</P1 10 0 R>>");
  cos::Object second_page = parse_single("<</Shared 10 0 R>>");
  ASSERT_TRUE(mutate_each_matrix(document, first_page, kHalf));
  ASSERT_TRUE(mutate_each_matrix(document, second_page, kHalf));
  EXPECT_EQ(compact(*document.get_object({10, 0})->as_stream()->dictionary.get("Matrix")),
            "[1 0 0 1 0 0]");
}

TEST(PatternTransform, NonDictionariesAreLeftAlone) {
  // None of these is a dictionary of patterns, so each call succeeds with nothing changed. Even
  // the reference to pattern stream 10 is not followed as one.
  for (std::string_view value : {"null", "[10 0 R]", "7", "10 0 R"}) {
    auto document = document_with(kPatterns);
    cos::Object patterns = parse_single(value);
    ASSERT_TRUE(mutate_each_matrix(document, patterns, kHalf)) << value;
    EXPECT_EQ(compact(patterns), value);
    EXPECT_FALSE(document.has_changes()) << value;
  }
}

TEST(PatternTransform, UnreadableMatrixStopsAtItsPattern) {
  auto document = document_with(kPatterns);
  cos::Object patterns =
      parse_single("<</A<</Matrix[1 0 0 1 0 0]>>/B<</Matrix(bad)>>/C<</Matrix[1 0 0 1 0 0]>>>>");
  // Entries are handled one by one: /A is composed before /B fails, /C is never reached, and the
  // change to /A stays after the error.
  auto result = mutate_each_matrix(document, patterns, kHalf);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(), "Type mismatch. Expected Matrix, found string.");
  EXPECT_EQ(compact(patterns),
            "<</A<</Matrix[0.5 0 0 0.5 0 0]>>/B<</Matrix(bad)>>/C<</Matrix[1 0 0 1 0 0]>>>>");
  // A matrix of numbers that are not finite cannot be composed either.
  cos::Object infinite = parse_single("<</A<</Matrix[1e400 0 0 1 0 0]>>>>");
  EXPECT_FALSE(mutate_each_matrix(document, infinite, kHalf));
}

TEST(AnnotationTransform, RectScaledAndOldHeightKept) {
  auto document = document_with({});
  const std::uint32_t n = document.next_object_number();
  cos::Object annotation = parse_single("<</Subtype/Link/Rect[100 100 200 150]>>");
  Capture capture;
  // Worked: /Rect [100 100 200 150] halves to [50 50 100 75], and /OH records the old height, 150
  // - 100 = 50. The annotation is traced before it changes.
  ASSERT_TRUE(transform_annotation(document, kRectOptions, kHalf, kAppearanceOptions, annotation));
  EXPECT_EQ(capture.messages(Level::Trace, "quirepdf::pdf::pages"),
            std::vector<std::string>{"Annotation: <</Subtype/Link\n/Rect[100 100 200 150]>>"});
  // Without an appearance the viewer draws the annotation from /Rect: none is made up.
  EXPECT_EQ(compact(annotation), "<</Subtype/Link/OH 50/Rect[50 50 100 75]>>");
  // The annotation is direct, so it is changed where it is: no object number is used and the
  // document records no change.
  EXPECT_EQ(document.next_object_number(), n);
  EXPECT_FALSE(document.has_changes());
}

// Each appearance (normal and down) is a form or a dictionary of states, each state a form;
// every form reached gets the transformation, and nothing that is not a form is changed.
TEST(AnnotationTransform, EveryFormOfEveryAppearanceState) {
  struct Case {
    std::string_view annotation;
    std::string_view after;
    std::vector<std::uint32_t> moved;  // forms whose /Matrix is composed with the transform
  };
  // /AS does not narrow the choice, so both the On and Off states are transformed. /OH is 0 in
  // every case because no annotation here has a /Rect.
  const Case cases[] = {
      {"<</AP<</N<</On 10 0 R/Off 12 0 R>>>>/AS/On>>",
       "<</AP<</N<</Off 12 0 R/On 10 0 R>>>>/AS/On/OH 0>>",
       {10, 12}},
      {"<</AP<</D<</On 12 0 R>>/N 10 0 R>>>>",
       "<</AP<</D<</On 12 0 R>>/N 10 0 R>>/OH 0>>",
       {10, 12}},
      {"<</AP<</D 12 0 R>>>>", "<</AP<</D 12 0 R>>/OH 0>>", {12}},
      {"<</AP 14 0 R>>", "<</AP 14 0 R/OH 0>>", {10}},
      // States that are no forms stay as they are.
      {"<</AP<</N<</On 13 0 R/Off<</A 1>>/X 5>>>>>>",
       "<</AP<</N<</Off<</A 1>>/On 13 0 R/X 5>>>>/OH 0>>",
       {}},
      {"<</AP<<>>>>", "<</AP<<>>/OH 0>>", {}},
      {"<</AP<</N null>>>>", "<</AP<</N null>>/OH 0>>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    // Form 10 carries its own /Matrix and form 12 has none. Object 13 is a bare dictionary with no
    // stream and so is no form, and 14 is an appearance dictionary reached by reference.
    auto document =
        document_with({{10, "<</Subtype/Form/Matrix[1 0 0 1 5 10]/Length 1>>stream\nx\nendstream"},
                       {12, "<</Subtype/Form/Length 1>>stream\ny\nendstream"},
                       {13, "<</Subtype/Form>>"},
                       {14, "<</N 10 0 R>>"}});
    const std::uint32_t n = document.next_object_number();
    cos::Object annotation = parse_single(c.annotation);
    ASSERT_TRUE(
        transform_annotation(document, kRectOptions, kHalf, kAppearanceOptions, annotation));
    EXPECT_EQ(compact(annotation), c.after);
    EXPECT_EQ(document.next_object_number(), n);
    const auto moved = [&](std::uint32_t form) {
      return std::ranges::find(c.moved, form) != c.moved.end();
    };
    // Worked: [1 0 0 1 5 10] composed with the half scale gets scale 0.5 and an offset halved to
    // 2.5 5.
    EXPECT_EQ(compact(*document.get_object({10, 0})->as_stream()->dictionary.get("Matrix")),
              moved(10) ? "[0.5 0 0 0.5 2.5 5]" : "[1 0 0 1 5 10]");
    const cos::Object plain = *document.get_object({12, 0});
    const cos::Object* matrix = plain.as_stream()->dictionary.get("Matrix");
    EXPECT_EQ(matrix != nullptr ? compact(*matrix) : "none",
              moved(12) ? "[0.5 0 0 0.5 0 0]" : "none");
    EXPECT_EQ(shown(document, {13, 0}), "<</Subtype/Form>>");
    EXPECT_EQ(shown(document, {14, 0}), "<</N 10 0 R>>");
    // Only forms are written back: the direct annotation and appearance dictionary 14 leave no
    // change.
    std::set<std::uint32_t> changed;
    for (const std::uint32_t number : document.cache().changed_numbers_from(0))
      changed.insert(number);
    EXPECT_EQ(changed, std::set<std::uint32_t>(c.moved.begin(), c.moved.end()));
  }
}

TEST(AnnotationTransform, AppearanceMatrixIsComposed) {
  struct Case {
    std::string_view annotation;
    std::string_view after;
    std::string_view form_matrix;  // object 10's /Matrix afterwards
  };
  const Case cases[] = {
      // No /Rect: the appearance still moves, and /OH records 0.
      {"<</AP<</N 10 0 R>>>>", "<</AP<</N 10 0 R>>/OH 0>>", "[0.5 0 0 0.5 2.5 5]"},
      // An earlier /OH stays.
      {"<</AP<</N 10 0 R>>/OH 7/Rect[0 0 10 10]>>", "<</AP<</N 10 0 R>>/OH 7/Rect[0 0 5 5]>>",
       "[0.5 0 0 0.5 2.5 5]"},
      // A malformed /Rect is left as it is, and /OH is not set.
      {"<</AP<</N 10 0 R>>/Rect[1 2 3]>>", "<</AP<</N 10 0 R>>/Rect[1 2 3]>>",
       "[0.5 0 0 0.5 2.5 5]"},
      // A form without a usable /Matrix is taken as untransformed.
      {"<</AP<</N 11 0 R>>>>", "<</AP<</N 11 0 R>>/OH 0>>", "[1 0 0 1 5 10]"},
  };
  for (const Case& c : cases) {
    auto document =
        document_with({{10, "<</Subtype/Form/Matrix[1 0 0 1 5 10]/Length 1>>stream\nx\nendstream"},
                       {11, "<</Subtype/Form/Matrix(x)/Length 1>>stream\nx\nendstream"}});
    cos::Object annotation = parse_single(c.annotation);
    ASSERT_TRUE(transform_annotation(document, kRectOptions, kHalf, kAppearanceOptions, annotation))
        << c.annotation;
    EXPECT_EQ(compact(annotation), c.after);
    // The last case points at form 11, whose /Matrix (x) cannot be read, so it ends with the half
    // scale alone. Every other case uses form 10.
    const std::uint32_t form = c.annotation.find("11 0 R") != std::string_view::npos ? 11 : 10;
    EXPECT_EQ(compact(*document.get_object({form, 0})->as_stream()->dictionary.get("Matrix")),
              form == 10 ? c.form_matrix : "[0.5 0 0 0.5 0 0]")
        << c.annotation;
  }
}

TEST(AnnotationTransform, NonDictionaryIsNoAnnotation) {
  auto document = document_with({});
  // Anything but a dictionary is returned as it came, and the call still succeeds.
  for (std::string_view value : {"null", "3", "[1 2]"}) {
    cos::Object annotation = parse_single(value);
    ASSERT_TRUE(
        transform_annotation(document, kRectOptions, kHalf, kAppearanceOptions, annotation));
    EXPECT_EQ(compact(annotation), value);
  }
  EXPECT_FALSE(document.has_changes());
}

TEST(AnnotationTransform, EveryAnnotationOfThePage) {
  // Annotation 20 is indirect and the second annotation is direct; both share form 21. Worked:
  // 20's /Rect [0 0 20 40] halves to [0 0 10 20] with /OH 40, and the direct one's [0 0 10 10]
  // halves to [0 0 5 5] with /OH 10.
  auto document = document_with({{20, "<</Subtype/Text/Rect[0 0 20 40]/AP<</N 21 0 R>>>>"},
                                 {21, "<</Subtype/Form/Length 1>>stream\nx\nendstream"}});
  cos::Object annots = parse_single("[20 0 R<</Subtype/Link/Rect[0 0 10 10]/AP<</N 21 0 R>>>>]");
  ASSERT_TRUE(mutate_each_annotation(document, annots, kHalf));
  EXPECT_EQ(shown(document, {20, 0}),
            "<</Subtype/Text\n/AP<</N 21 0 R>>\n/OH 40\n/Rect[0 0 10 20]>>");
  EXPECT_TRUE(document.cache().is_changed(20));
  EXPECT_EQ(compact(annots), "[20 0 R<</Subtype/Link/AP<</N 21 0 R>>/OH 10/Rect[0 0 5 5]>>]");
  // The shared appearance took the first transformation only.
  EXPECT_EQ(compact(*document.get_object({21, 0})->as_stream()->dictionary.get("Matrix")),
            "[0.5 0 0 0.5 0 0]");

  // An /Annots value that is not an array is replaced by an empty array.
  for (std::string_view value : {"null", "5", "<</A 1>>"}) {
    cos::Object not_an_array = parse_single(value);
    ASSERT_TRUE(mutate_each_annotation(document, not_an_array, kHalf));
    EXPECT_EQ(compact(not_an_array), "[]") << value;
  }
}

}  // namespace
}  // namespace quirepdf::pdf
