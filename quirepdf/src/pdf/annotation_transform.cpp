#include "pdf/annotation_transform.hpp"

#include <string>
#include <vector>

#include "cos/mutate.hpp"
#include "pdf/log_targets.hpp"
#include "platform/log.hpp"
#include "render.hpp"

namespace quirepdf::pdf {
namespace {

// The appearances that a viewer places by /Rect: the normal one and the one shown pressed.
constexpr const char* kAppearances[] = {"N", "D"};

// Composes a form's /Matrix with the transform. Anything but a stream is no form: an
// appearance made up here would be drawn instead of the one the viewer makes from the
// annotation's own entries.
platform::Result<void> transform_form(cos::Document& document, cos::Object& form,
                                      const Matrix& transform, cos::MutateOptions options) {
  if (form.as_stream() == nullptr) return {};
  return cos::mutate(document, form, {"Matrix"}, options,
                     [&](cos::Document& d, cos::Object& matrix) -> platform::Result<void> {
                       auto read = Matrix::from_object(matrix, d);
                       // A missing or unusable matrix means the form is drawn untransformed.
                       const Matrix current =
                           read && read->is_finite() ? *read : Matrix::identity();
                       matrix = Matrix::multiply(current, transform).to_object();
                       return {};
                     });
}

// An appearance is a form, or a dictionary of appearance states whose values are forms.
platform::Result<void> transform_appearance(cos::Document& document, cos::Object& appearance,
                                            const Matrix& transform, cos::MutateOptions options) {
  const cos::Dictionary* states = appearance.as_dictionary();
  if (states == nullptr) return transform_form(document, appearance, transform, options);

  std::vector<std::string> names;
  for (const auto& [name, value] : *states) names.emplace_back(name.as_bytes());
  cos::MutateOptions walk = options;
  walk.create = false;
  for (const std::string& name : names) {
    auto moved =
        cos::mutate(document, appearance, {name}, walk, [&](cos::Document& d, cos::Object& form) {
          return transform_form(d, form, transform, options);
        });
    if (!moved) return moved;
  }
  return {};
}

}  // namespace

platform::Result<void> transform_annotation(cos::Document& document,
                                            cos::MutateOptions rect_options,
                                            const Matrix& transform,
                                            cos::MutateOptions appearance_options,
                                            cos::Object& annotation) {
  LOG_TRACE(kPagesTarget, "Annotation: {}", display_rendered(annotation));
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

  // Only what exists is followed: a missing /AP or appearance stays missing.
  cos::MutateOptions existing = appearance_options;
  existing.create = false;
  platform::Result<void> appearance;
  for (const char* key : kAppearances) {
    appearance = cos::mutate(document, annotation, {"AP", key}, existing,
                             [&](cos::Document& d, cos::Object& value) {
                               return transform_appearance(d, value, transform, appearance_options);
                             });
    if (!appearance) break;
  }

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
