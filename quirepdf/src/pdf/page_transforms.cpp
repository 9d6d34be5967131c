/*
 * Applies one page transformation to what the transformed content does not carry along: each
 * pattern's /Matrix in a /Pattern resource dictionary, and each annotation through
 * transform_annotation. Both functions refuse a non-finite transform before changing any entry.
 * Both make their changes through cos::mutate or cos::mutate_each with keep_first set, so an
 * object reached twice in one document is changed once.
 */
#include "pdf/page_transforms.hpp"

#include <string>
#include <vector>

#include "cos/mutate.hpp"
#include "pdf/annotation_transform.hpp"
#include "platform/io_error.hpp"
#include "platform/request_memory.hpp"

namespace quirepdf::pdf {
namespace {

platform::Result<void> require_finite(const Matrix& transform) {
  if (transform.is_finite()) return {};
  return platform::fail(platform::IoError(platform::IoErrorKind::InvalidInput,
                                          "The transformation is not a finite matrix"));
}

}  // namespace

platform::Result<void> mutate_each_matrix(cos::Document& document, cos::Object& patterns,
                                          const Matrix& transform) {
  const cos::Dictionary* dictionary = patterns.as_dictionary();
  if (dictionary == nullptr) return {};
  // A non-dictionary returns success before this check, so a non-finite transform is refused only
  // when there is something to change.
  if (auto finite = require_finite(transform); !finite) return finite;

  // The keys are copied first because each mutation below may rewrite the dictionary being
  // iterated.
  std::vector<std::string> keys;
  for (const auto& [key, value] : *dictionary) keys.emplace_back(key.as_bytes());

  constexpr cos::MutateOptions kOptions{.create = true, .keep_first = true, .make_indirect = true};
  for (const std::string& key : keys) {
    auto changed =
        cos::mutate(document, patterns, cos::ObjectPath{key, "Matrix"}, kOptions,
                    [&](cos::Document& d, cos::Object& matrix) -> platform::Result<void> {
                      // With create set, a pattern lacking /Matrix arrives here as null and simply
                      // takes the transform.
                      if (matrix.is_null()) {
                        matrix = transform.to_object();
                        return {};
                      }
                      auto read = Matrix::from_object(matrix, d);
                      if (!read) return platform::fail(std::move(read.error()));
                      if (!read->is_finite())
                        return platform::fail(platform::IoError(platform::IoErrorKind::InvalidData,
                                                                "A pattern matrix is not finite"));
                      // The pattern's own matrix comes first in the product, so the transform
                      // applies after it.
                      matrix = Matrix::multiply(*read, transform).to_object();
                      return {};
                    });
    if (!changed) return changed;
  }
  return {};
}

platform::Result<void> mutate_each_annotation(cos::Document& document, cos::Object& annotations,
                                              const Matrix& transform) {
  // This replacement happens before the finiteness check, so even a refused transform leaves an
  // array here.
  if (annotations.as_array() == nullptr) annotations = cos::Object(cos::Array{});
  if (auto finite = require_finite(transform); !finite) return finite;

  constexpr cos::MutateOptions kRectOptions{.keep_first = true, .make_indirect = true};
  constexpr cos::MutateOptions kAppearanceOptions{
      .create = true, .keep_first = true, .make_indirect = true};
  return cos::mutate_each(
      document, *annotations.as_array(), cos::MutateOptions{.keep_first = true},
      [&](cos::Document& d, cos::Object& annotation) {
        // A page may list a million annotations, each changed on its own.
        if (platform::request_memory_exceeded())
          return platform::Result<void>(platform::fail(platform::request_memory_error()));
        return transform_annotation(d, kRectOptions, transform, kAppearanceOptions, annotation);
      });
}

}  // namespace quirepdf::pdf
