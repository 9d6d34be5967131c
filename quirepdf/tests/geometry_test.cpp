/*
 * Checks Matrix and Rectangle: the order of a matrix product, inversion, the bounding box of a
 * transformed rectangle, reading both types from parsed PDF objects through a FakeStore, and
 * writing them as content-stream operands. The reading tests each run under a fresh log Capture
 * and compare the warnings and traces logged under one target. shown() folds a value or its error
 * into a single string so that table-driven cases compare one field. Non-finite or overflowing
 * numbers are followed through each path: some are refused, some are carried through, and some
 * give way to the other value.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "cos/pdf_error.hpp"
#include "object_store_fake.hpp"
#include "page_fixtures.hpp"
#include "pdf/matrix.hpp"
#include "pdf/rectangle.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"

namespace quirepdf::pdf {
namespace {

using platform::log::Capture;
using platform::log::Level;
using quirepdf::testing::FakeStore;
using quirepdf::testing::parse_single;
using Strings = std::vector<std::string>;

// The log target that Matrix and Rectangle reading write under, used to filter captured messages.
constexpr const char* kTarget = "quirepdf::pdf";
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// Renders an error as "error: " plus its text, and a value as its compact object syntax.
std::string shown(const platform::Result<Matrix>& m) {
  if (!m) return "error: " + m.error().text();
  return testing::compact(m->to_object());
}
std::string shown(const platform::Result<Rectangle>& r) {
  if (!r) return "error: " + r.error().text();
  return testing::compact(r->to_object());
}

// multiply(l, r) applies l first: scaling then shifting leaves the shift at (10, 20), while
// shifting then scaling doubles it to (20, 40).
TEST(Matrix, ProductAppliesTheLeftOperandFirst) {
  const Matrix scale{2, 0, 0, 2, 0, 0};
  const Matrix shift = Matrix::translation(10, 20);
  // Scale, then shift; and shift, then scale.
  EXPECT_EQ(Matrix::multiply(scale, shift), (Matrix{2, 0, 0, 2, 10, 20}));
  // In the general case the translation row picks up r's own shift, for example e = 5·7 + 6·9 + 11
  // = 100.
  EXPECT_EQ(Matrix::multiply(shift, scale), (Matrix{2, 0, 0, 2, 20, 40}));
  const Matrix general{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Matrix::multiply(general, Matrix{7, 8, 9, 10, 11, 12}),
            (Matrix{1 * 7 + 2 * 9, 1 * 8 + 2 * 10, 3 * 7 + 4 * 9, 3 * 8 + 4 * 10,
                    5 * 7 + 6 * 9 + 11, 5 * 8 + 6 * 10 + 12}));
}

TEST(Matrix, InverseUndoesTheMatrix) {
  const Matrix m{2, 0, 0, 4, 10, 20};
  auto inverse = m.inverse();
  ASSERT_TRUE(inverse.has_value());
  // The scale factors invert to 1/2 and 1/4, and the shift is undone after scaling: −10/2 = −5 and
  // −20/4 = −5.
  EXPECT_EQ(*inverse, (Matrix{0.5, 0, 0, 0.25, -5, -5}));
  EXPECT_EQ(Matrix::multiply(m, *inverse), Matrix::identity());
  auto turned = Matrix{0, -1, 1, 0, 0, 612}.inverse();
  // The translation comes out as −0, and compact syntax keeps the sign of a negative zero.
  EXPECT_EQ(shown(turned), "[0 1 -1 0 612 -0]");

  // The determinant is 1·4 − 2·2 = 0, which is refused as ZeroDeterminant.
  auto singular = Matrix{1, 2, 2, 4, 0, 0}.inverse();
  ASSERT_FALSE(singular.has_value());
  EXPECT_TRUE(singular.error().holds<cos::ZeroDeterminant>());
  EXPECT_EQ(singular.error().text(),
            "Tried to calculate the inverse of a matrix with a zero determinant.");
  // A NaN determinant is not zero: the division goes ahead.
  auto not_a_number = Matrix{kNaN, 0, 0, 1, 0, 0}.inverse();
  ASSERT_TRUE(not_a_number.has_value());
  EXPECT_TRUE(std::isnan(not_a_number->a));
}

TEST(Matrix, TransformedRectangleIsTheBoundingBox) {
  const Rectangle page{0, 0, 612, 792};
  // A quarter turn of the 612 × 792 page gives a 792 × 612 box; half scale with a shift gives 10 +
  // 306 = 316 and 20 + 396 = 416.
  EXPECT_EQ(shown(Matrix{0, -1, 1, 0, 0, 612}.transform_rect(page)), "[0 0 792 612]");
  EXPECT_EQ(shown(Matrix{0.5, 0, 0, 0.5, 10, 20}.transform_rect(page)), "[10 20 316 416]");
  // Turned by 45 degrees the corners stick out on every side.
  const double h = std::sqrt(0.5);
  // The corners (2,0), (0,2) and (2,2) map to (2h,2h), (−2h,2h) and (0,4h), so x spans ±2h and y
  // spans 0 to 4h.
  auto turned = Matrix{h, h, -h, h, 0, 0}.transform_rect({0, 0, 2, 2});
  ASSERT_TRUE(turned.has_value());
  EXPECT_NEAR(turned->llx, -2 * h, 1e-12);
  EXPECT_NEAR(turned->urx, 2 * h, 1e-12);
  EXPECT_NEAR(turned->lly, 0, 1e-12);
  EXPECT_NEAR(turned->ury, 4 * h, 1e-12);
  // Non-finite corners have no order: refused.
  EXPECT_FALSE((Matrix{kNaN, 0, 0, 1, 0, 0}.transform_rect(page).has_value()));
  // Swapping the axes multiplies the infinite corner by 0, which yields NaN.
  EXPECT_FALSE((Matrix{0, 1, 1, 0, 0, 0}.transform_rect({0, 0, kInfinity, 1}).has_value()));
}

TEST(Matrix, ReadFromObjects) {
  FakeStore store;
  // Objects 6 and 7 refer to each other in a loop, object 9 fails to load, and object 12 does not
  // exist.
  store.add(5, "[1 0 0 1 7 8]").add(6, "7 0 R").add(7, "6 0 R").add(8, "4.5");
  store.fail_on(9, platform::IoError(platform::IoErrorKind::InvalidData, "broken"));
  struct Case {
    std::string_view syntax;
    std::string_view result;
    Strings warnings;
    Strings traces;
  };
  // Array elements are resolved through the store (8 0 R becomes 4.5); a failing or looping
  // reference is reported as an indirect reference with no log; a missing object behaves like null
  // and traces; strings and dictionaries warn; any other element reports an f64 mismatch.
  const Case cases[] = {
      {"[1 2 3 4 5 6]", "[1 2 3 4 5 6]", {}, {}},
      {"[1 2 3 4 5 8 0 R]", "[1 2 3 4 5 4.5]", {}, {}},
      {"5 0 R", "[1 0 0 1 7 8]", {}, {}},
      {"[1 2 3 4 5]", "error: Type mismatch. Expected Matrix, found array.", {}, {}},
      {"null", "error: Type mismatch. Expected Matrix, found null.", {}, {"matrix is null"}},
      {"(abc)",
       "error: Type mismatch. Expected Matrix, found string.",
       {"expected a Matrix, found string"},
       {}},
      {"<</A 1>>",
       "error: Type mismatch. Expected Matrix, found dictionary.",
       {"expected a Matrix, found dictionary"},
       {}},
      {"9 0 R", "error: Type mismatch. Expected Matrix, found indirect reference.", {}, {}},
      {"6 0 R", "error: Type mismatch. Expected Matrix, found indirect reference.", {}, {}},
      {"12 0 R", "error: Type mismatch. Expected Matrix, found null.", {}, {"matrix is null"}},
      {"[1 2 3 4 5 /x]", "error: Type mismatch. Expected f64, found /name.", {}, {}},
  };
  for (const Case& c : cases) {
    // A fresh Capture per case keeps each case's log messages apart.
    Capture capture;
    EXPECT_EQ(shown(Matrix::from_object(parse_single(c.syntax), store)), c.result) << c.syntax;
    EXPECT_EQ(capture.messages(Level::Warn, kTarget), c.warnings) << c.syntax;
    EXPECT_EQ(capture.messages(Level::Trace, kTarget), c.traces) << c.syntax;
  }
}

TEST(Rectangle, ReadNormalized) {
  FakeStore store;
  store.add(5, "[0 0 10 20]");
  struct Case {
    std::string_view syntax;
    std::string_view result;
  };
  // Corners are sorted on read; any element count other than four gives an InvalidData I/O error,
  // which is shown as "invalid data".
  const Case cases[] = {
      {"[612 792 0 0]", "[0 0 612 792]"},
      {"[0 792 612 0]", "[0 0 612 792]"},
      {"5 0 R", "[0 0 10 20]"},
      {"[0 0 612]", "error: invalid data"},
      {"[0 0 612 792 5]", "error: invalid data"},
      {"null", "error: Type mismatch. Expected Rectangle, found null."},
      {"/Box", "error: Type mismatch. Expected Rectangle, found /name."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(Rectangle::from_object(parse_single(c.syntax), store)), c.result) << c.syntax;

  Capture capture;
  EXPECT_FALSE(Rectangle::from_object(parse_single("null"), store));
  EXPECT_FALSE(Rectangle::from_object(parse_single("true"), store));
  // null is traced while a wrong type such as bool is warned, matching the Matrix reader.
  EXPECT_EQ(capture.messages(Level::Trace, kTarget), Strings{"rectangle was null"});
  EXPECT_EQ(capture.messages(Level::Warn, kTarget), Strings{"expected a rectangle, found bool"});
  auto short_array = Rectangle::from_object(parse_single("[1 2 3]"), store);
  EXPECT_EQ(short_array.error().find<platform::IoError>()->kind(),
            platform::IoErrorKind::InvalidData);

  // A NaN gives way to the other coordinate of the pair.
  const cos::Object with_nan(cos::Array{cos::Object::number(kNaN), cos::Object::number(0),
                                        cos::Object::number(612), cos::Object::number(792)});
  // In the x pair (NaN, 612) both sorted ends take 612, giving [612 0 612 792].
  EXPECT_EQ(shown(Rectangle::from_object(with_nan, store)), "[612 0 612 792]");
  // to_object writes the sorted corners, and width and height are absolute: |0 − 10| = 10 and |5 −
  // 20| = 15.
  EXPECT_EQ(testing::compact(Rectangle{10, 20, 0, 5}.to_object()), "[0 5 10 20]");
  EXPECT_EQ((Rectangle{10, 20, 0, 5}.width()), 10);
  EXPECT_EQ((Rectangle{10, 20, 0, 5}.height()), 15);
}

TEST(ContentNumbers, MatricesAndRectanglesAsOperands) {
  StringSink sink;
  ASSERT_TRUE(write_matrix(Matrix::translation(256, 36), sink));
  // Six numbers separated by single spaces, with no brackets and whole numbers written without a
  // decimal point: 14 bytes in all.
  EXPECT_EQ(sink.bytes(), "1 0 0 1 256 36");
  EXPECT_EQ(sink.bytes().size(), 14u);
  StringSink tenth;
  ASSERT_TRUE(write_matrix({0.1, 0, -0.0, 0.1, 1e-7, -2.5}, tenth));
  // Small values are written in plain decimal rather than exponent form, and −0.0 keeps its sign.
  EXPECT_EQ(tenth.bytes(), "0.1 0 -0 0.1 0.0000001 -2.5");
  StringSink box;
  ASSERT_TRUE(write_rectangle({10, 20, 0.1, 792}, box));
  // The first corner is written as stored, followed by the extents |0.1 − 10| = 9.9 and 792 − 20 =
  // 772.
  EXPECT_EQ(box.bytes(), "10 20 9.9 772");

  // 1e39 is finite, yet it is refused together with NaN and both infinities.
  for (double bad : {kNaN, kInfinity, -kInfinity, 1e39}) {
    StringSink refused;
    auto written = write_matrix({1, 0, 0, 1, 0, bad}, refused);
    ASSERT_FALSE(written.has_value()) << bad;
    EXPECT_EQ(written.error().kind(), platform::IoErrorKind::InvalidInput);
    EXPECT_FALSE((write_rectangle({0, bad, 10, 10}, refused)));
    EXPECT_FALSE((write_rectangle({0, 0, 10, bad}, refused)));
    // None of the three refused writes leaves any bytes in the sink.
    EXPECT_EQ(refused.bytes(), "");
  }
  // Finite corners whose extent overflows are refused too.
  StringSink wide;
  // Each corner passes on its own, but the extent of 6e38 is refused.
  EXPECT_FALSE((write_rectangle({-3e38, 0, 3e38, 1}, wide)));
  EXPECT_EQ(wide.bytes(), "");
}

}  // namespace
}  // namespace quirepdf::pdf
