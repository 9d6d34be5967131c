#pragma once
// A box given by its lower-left and upper-right corners: page boxes, annotation rectangles,
// and the operands of the re operator.
#include "byte_sink.hpp"
#include "cos/object.hpp"
#include "cos/resolver.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

struct Rectangle {
  double llx = 0;
  double lly = 0;
  double urx = 0;
  double ury = 0;

  // An array of four numbers, normalized so that the lower-left corner comes first; a
  // reference is followed. Fails with TypeMismatch (expected "Rectangle") for another kind,
  // and with InvalidData for an array of another length.
  static platform::Result<Rectangle> from_object(const cos::Object& value,
                                                 cos::ObjectResolver& resolver);
  // [llx lly urx ury], normalized.
  cos::Object to_object() const;

  double width() const;
  double height() const;

  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// Writes "llx lly width height" as 32-bit numbers; fails with InvalidInput, writing nothing,
// when a value is not finite.
WriteResult write_rectangle(const Rectangle& rectangle, ByteSink& sink);

}  // namespace quirepdf::pdf
