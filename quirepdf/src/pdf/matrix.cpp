/*
 * Implements Matrix's conversions and arithmetic under the point mapping given in matrix.hpp:
 * reading from and writing to COS arrays, composing, inverting, mapping rectangles, and writing
 * the six operands of cm. transform_rect and write_matrix refuse non-finite numbers. multiply and
 * inverse return whatever the arithmetic gives, so callers check with is_finite.
 */
#include "pdf/matrix.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "cos/pdf_error.hpp"
#include "pdf/content_number.hpp"
#include "pdf/number_array.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::pdf {

platform::Result<Matrix> Matrix::from_object(const cos::Object& value,
                                             cos::ObjectResolver& resolver) {
  // Six numbers; a wrong length is reported as a TypeMismatch that found an array, not as
  // InvalidData.
  static constexpr NumberArrayShape kShape{6, "Matrix", "matrix is null",
                                           "expected a Matrix, found ", false};
  auto numbers = read_number_array(value, resolver, kShape);
  if (!numbers) return platform::fail(std::move(numbers.error()));
  const auto& n = *numbers;
  return Matrix{n[0], n[1], n[2], n[3], n[4], n[5]};
}

cos::Object Matrix::to_object() const {
  return cos::Array{cos::Object::number(a), cos::Object::number(b), cos::Object::number(c),
                    cos::Object::number(d), cos::Object::number(e), cos::Object::number(f)};
}

// A point goes through x, then y. Example: multiply(translation(10, 0), {2, 0, 0, 2, 0, 0}) gives
// e = 10·2 = 20, the translation scaled with everything else.
Matrix Matrix::multiply(const Matrix& first, const Matrix& second) {
  const Matrix& x = first;
  const Matrix& y = second;
  return Matrix{x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d,       x.c * y.a + x.d * y.c,
                x.c * y.b + x.d * y.d, x.e * y.a + x.f * y.c + y.e, x.e * y.b + x.f * y.d + y.f};
}

platform::Result<Matrix> Matrix::inverse() const {
  const double det = a * d - b * c;
  // Only an exact zero is refused; a NaN determinant goes on to the division.
  if (det == 0) return platform::fail(cos::ZeroDeterminant{});
  // Inverse of the 2×2 part, with the translation carried back through it. For translation(3, 4),
  // det is 1 and e, f become -3, -4.
  return Matrix{d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

platform::Result<Rectangle> Matrix::transform_rect(const Rectangle& rectangle) const {
  // All four corners are needed: under rotation or shear, any of them can be the extreme one.
  const std::array<std::array<double, 2>, 4> corners{{{rectangle.llx, rectangle.lly},
                                                      {rectangle.urx, rectangle.lly},
                                                      {rectangle.llx, rectangle.ury},
                                                      {rectangle.urx, rectangle.ury}}};
  std::array<double, 4> xs{};
  std::array<double, 4> ys{};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto [x, y] = corners[i];
    xs[i] = a * x + c * y + e;
    ys[i] = b * x + d * y + f;
    // The check runs per corner and stops at the first NaN or infinity, which minmax could not
    // order.
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
      return platform::fail(
          platform::IoError(platform::IoErrorKind::InvalidData,
                            "A transformed box has a coordinate that is not a finite number"));
  }
  const auto [min_x, max_x] = std::ranges::minmax(xs);
  const auto [min_y, max_y] = std::ranges::minmax(ys);
  return Rectangle{min_x, min_y, max_x, max_y};
}

bool Matrix::is_finite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
         std::isfinite(e) && std::isfinite(f);
}

WriteResult write_matrix(const Matrix& matrix, ByteSink& sink) {
  const std::array<double, 6> values{matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  // The check comes before any text is built, so a failure writes nothing to the sink.
  if (!fit_content_numbers(values))
    return std::unexpected(platform::IoError(platform::IoErrorKind::InvalidInput));
  // Joined by hand: every stamp writes one, and formatting six strings costs more than them.
  std::string text;
  // Room for six numbers of about eleven characters, each with a separator; longer text just grows
  // the string.
  text.reserve(6 * 12);
  for (const double value : values) {
    if (!text.empty()) text += ' ';
    text += content_number(value);
  }
  // One write for all six numbers, with no trailing space and no operator.
  return sink.write(text);
}

}  // namespace quirepdf::pdf
