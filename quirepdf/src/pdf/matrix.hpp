#pragma once
// A PDF transformation matrix [a b c d e f]: the point (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f).
#include "byte_sink.hpp"
#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "pdf/rectangle.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

struct Matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  static constexpr Matrix identity() { return {}; }
  static constexpr Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

  // An array of six numbers; a reference is followed. Fails with TypeMismatch (expected
  // "Matrix") for anything else.
  static platform::Result<Matrix> from_object(const cos::Object& value,
                                              cos::ObjectResolver& resolver);
  cos::Object to_object() const;

  // first × second: apply `first`, then `second`.
  static Matrix multiply(const Matrix& first, const Matrix& second);
  // Fails with ZeroDeterminant when the determinant is exactly zero.
  platform::Result<Matrix> inverse() const;
  // The bounding box of the rectangle's four transformed corners. Fails with InvalidData
  // when a corner is not finite: such a box has no order to take a bounding box in.
  platform::Result<Rectangle> transform_rect(const Rectangle& rectangle) const;

  bool is_finite() const;

  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// Writes "a b c d e f" as 32-bit numbers (the operands of cm); fails with InvalidInput,
// writing nothing, when a value is not finite.
WriteResult write_matrix(const Matrix& matrix, ByteSink& sink);

}  // namespace quirepdf::pdf
