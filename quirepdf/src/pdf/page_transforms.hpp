#pragma once
// Moves what does not follow a page's transformed content by itself: the patterns of its
// resources and its annotations.
#include "cos/document.hpp"
#include "cos/object.hpp"
#include "pdf/matrix.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// For each entry of a /Pattern resource dictionary (anything else is left alone), composes
// the pattern's /Matrix with `transform`, or gives it `transform` when it has none. A pattern
// object already changed in this document keeps its first change. Fails at the first /Matrix
// that cannot be read; patterns before it keep their change.
platform::Result<void> mutate_each_matrix(cos::Document& document, cos::Object& patterns,
                                          const Matrix& transform);

// Transforms every annotation of an /Annots value (anything but an array becomes an empty
// array). Fails at the first annotation whose appearance cannot be changed.
platform::Result<void> mutate_each_annotation(cos::Document& document, cos::Object& annotations,
                                              const Matrix& transform);

}  // namespace quirepdf::pdf
