/*
 * Reads, writes and measures Rectangle values, ordering the corners on every read and write so a
 * stored or read rectangle has its lower-left corner first, and writes the x y width height
 * operands of a re operator.
 */
#include "pdf/rectangle.hpp"

#include <array>
#include <cmath>

#include "pdf/content_number.hpp"
#include "pdf/number_array.hpp"
#include "platform/io_error.hpp"

namespace quirepdf::pdf {

// std::fmin and std::fmax give the number when the other operand is NaN, as boxes need.

platform::Result<Rectangle> Rectangle::from_object(const cos::Object& value,
                                                   cos::ObjectResolver& resolver) {
  static constexpr NumberArrayShape kShape{4, "Rectangle", "rectangle was null",
                                           "expected a rectangle, found ", true};
  auto numbers = read_number_array(value, resolver, kShape);
  if (!numbers) return platform::fail(std::move(numbers.error()));
  const auto& n = *numbers;
  // Example: [10 20 0 5] gives llx 0, lly 5, urx 10, ury 20; with [NaN 0 10 10] both x values
  // become 10.
  return Rectangle{std::fmin(n[0], n[2]), std::fmin(n[1], n[3]), std::fmax(n[0], n[2]),
                   std::fmax(n[1], n[3])};
}

cos::Object Rectangle::to_object() const {
  // Fields may have been set out of order after reading, so the corners are ordered again here.
  return cos::Array{
      cos::Object::number(std::fmin(llx, urx)), cos::Object::number(std::fmin(lly, ury)),
      cos::Object::number(std::fmax(llx, urx)), cos::Object::number(std::fmax(lly, ury))};
}

double Rectangle::width() const { return std::fabs(urx - llx); }
double Rectangle::height() const { return std::fabs(ury - lly); }

WriteResult write_rectangle(const Rectangle& rectangle, ByteSink& sink) {
  const std::array<double, 4> operands{rectangle.llx, rectangle.lly, rectangle.urx - rectangle.llx,
                                       rectangle.ury - rectangle.lly};
  // Both the four fields and the extents written from them must fit.
  const std::array<double, 2> corners{rectangle.urx, rectangle.ury};
  // Example: llx -2e9 and urx 2e9 each fit 32 bits, but the width 4e9 does not.
  if (!fit_content_numbers(operands) || !fit_content_numbers(corners))
    return std::unexpected(platform::IoError(platform::IoErrorKind::InvalidInput));
  return sink.print("{} {} {} {}", content_number(operands[0]), content_number(operands[1]),
                    content_number(std::fabs(operands[2])), content_number(std::fabs(operands[3])));
}

}  // namespace quirepdf::pdf
