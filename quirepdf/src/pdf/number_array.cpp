/*
 * Reads a fixed-length array of numbers through any chain of references, reporting each failure as
 * the caller's NumberArrayShape asks.
 */
#include "pdf/number_array.hpp"

#include "cos/pdf_error.hpp"
#include "cos/reference_chain.hpp"
#include "pdf/log_targets.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"

namespace quirepdf::pdf {

platform::Result<std::vector<double>> read_number_array(const cos::Object& value,
                                                        cos::ObjectResolver& resolver,
                                                        const NumberArrayShape& shape) {
  // A reference is read by the same rules as its target; one that cannot be loaded (or that
  // leads back to itself) is reported as the reference it is.
  cos::ReferenceChain chain;
  cos::Object loaded;
  const cos::Object* current = &value;
  // Each hop replaces loaded with its target, so current points at the last object reached; the
  // loop ends at the first value that is not a reference.
  while (const auto id = current->as_ref()) {
    const auto unreadable = [&] {
      return platform::fail(cos::PdfError::type_mismatch(shape.type, "indirect reference"));
    };
    // follow refuses an Id already on the chain, so a reference that leads back to itself stops
    // here instead of looping.
    if (!chain.follow(*id)) return unreadable();
    auto target = resolver.get_object(*id);
    if (!target) return unreadable();
    loaded = std::move(*target);
    current = &loaded;
  }

  const cos::Array* array = current->as_array();
  if (array == nullptr) {
    // A null value is logged at trace level and any other non-array kind at warn level; both fail
    // with a TypeMismatch that names the kind found.
    if (current->is_null()) {
      LOG_TRACE(kPdfTarget, "{}", shape.null_trace);
    } else {
      LOG_WARN(kPdfTarget, "{}{}", shape.kind_warning, current->kind_name());
    }
    return platform::fail(cos::PdfError::type_mismatch(shape.type, current->kind_name()));
  }
  if (array->size() != shape.count) {
    if (shape.wrong_length_is_invalid_data)
      return platform::fail(platform::IoError(platform::IoErrorKind::InvalidData));
    return platform::fail(cos::PdfError::type_mismatch(shape.type, "array"));
  }

  std::vector<double> numbers;
  numbers.reserve(shape.count);
  for (std::size_t i = 0; i < shape.count; ++i) {
    // Each item is resolved through the resolver, and the first item that is not a number ends the
    // read with its error.
    auto number = array->number_at(i, resolver);
    if (!number) return platform::fail(std::move(number.error()));
    numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace quirepdf::pdf
