#pragma once
// Typed values out of objects. Each conversion takes the object, returns the value or a
// TypeMismatch naming the kind found, and logs nothing.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "cos/object.hpp"
#include "cos/pdf_error.hpp"

namespace quirepdf::cos {

std::expected<Array, PdfError> object_to_array(Object object);
std::expected<Dictionary, PdfError> object_to_dictionary(Object object);
// Saturating: above the range gives the maximum; negative values and NaN give 0.
std::expected<std::uint64_t, PdfError> object_to_u64(Object object);
std::expected<std::uint32_t, PdfError> object_to_u32(Object object);
// The bytes of a string as UTF-8, each invalid sequence replaced by U+FFFD (no PDF decoding).
std::expected<std::string, PdfError> object_to_string(const Object& object);
std::expected<std::string, PdfError> object_into_string(Object object);

// A literal string holding the text as a PDF text string.
Object text_string_object(std::string_view utf8_text);

}  // namespace quirepdf::cos
