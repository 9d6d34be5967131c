#include "pdf/annotation_transform.hpp"

#include "cos/mutate.hpp"
#include "pdf/log_targets.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::pdf {

platform::Result<void> transform_annotation(cos::Document& document,
                                            cos::MutateOptions rect_options,
                                            const Matrix& transform,
                                            cos::MutateOptions appearance_options,
                                            cos::Object& annotation) {
  LOG_TRACE(kPagesTarget, "Annotation: {}", display_rendered(annotation));
  // Creating an appearance inside a null or a number would invent an annotation.
  if (annotation.as_dictionary() == nullptr) return {};

  auto old_height =
      cos::mutate(document, annotation, {"Rect"}, rect_options,
                  [&](cos::Document& d, cos::Object& rect) -> platform::Result<double> {
                    auto read = Rectangle::from_object(rect, d);
                    if (!read) return platform::fail(std::move(read.error()));
                    auto moved = transform.transform_rect(*read);
                    if (!moved) return platform::fail(std::move(moved.error()));
                    rect = moved->to_object();
                    return read->height();
                  });

  auto appearance = cos::mutate(
      document, annotation, {"AP", "N"}, appearance_options,
      [&](cos::Document& d, cos::Object& normal) -> platform::Result<void> {
        return cos::mutate(d, normal, {"Matrix"}, appearance_options,
                           [&](cos::Document& d2, cos::Object& matrix) -> platform::Result<void> {
                             auto read = Matrix::from_object(matrix, d2);
                             // A missing or unusable matrix means the form is drawn untransformed.
                             const Matrix current =
                                 read && read->is_finite() ? *read : Matrix::identity();
                             matrix = Matrix::multiply(current, transform).to_object();
                             return {};
                           });
      });

  if (old_height && appearance) {
    if (cos::Dictionary* dictionary = annotation.as_dictionary();
        dictionary != nullptr && !dictionary->contains("OH")) {
      using cos::literals::operator""_n;
      dictionary->insert("OH"_n, cos::Object::number(*old_height));
    }
  }
  return appearance;
}

}  // namespace quirepdf::pdf
