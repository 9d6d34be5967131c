#pragma once
// Keeps an annotation on the content it belongs to after that content was transformed.
#include "cos/document.hpp"
#include "cos/mutate_options.hpp"
#include "cos/object.hpp"
#include "pdf/matrix.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::pdf {

// Transforms the annotation's /Rect by `transform` (without `create` in `rect_options`, an
// annotation without /Rect gets none) and composes with it the /Matrix of every form of its
// normal and down appearances: the form itself, or each state's form in a dictionary of
// appearance states. Missing appearances stay missing (the viewer draws those annotations from
// /Rect); `appearance_options` apply to the forms, whose /Matrix is created when they say so.
// The first time, /OH records the height of /Rect before the change. A failure with /Rect is
// dropped and only keeps /OH from being set; a failure with an appearance is the result. A
// value that is not a dictionary is no annotation and is left alone.
platform::Result<void> transform_annotation(cos::Document& document,
                                            cos::MutateOptions rect_options,
                                            const Matrix& transform,
                                            cos::MutateOptions appearance_options,
                                            cos::Object& annotation);

}  // namespace quirepdf::pdf
