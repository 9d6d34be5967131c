/*
 * Converts a COS object into an array, dictionary, unsigned integer or UTF-8 string, or turns
 * UTF-8 text into a string object; a wrong kind yields a TypeMismatch carrying the expected and
 * found kind names.
 */
#include "cos/convert.hpp"

#include "cos/text_string.hpp"
#include "platform/saturate.hpp"
#include "platform/utf8.hpp"

namespace quirepdf::cos {

std::expected<Array, PdfError> object_to_array(Object object) {
  // Moves the array out of the by-value object rather than copying it.
  if (Array* array = object.as_array()) return std::move(*array);
  return std::unexpected(PdfError::type_mismatch("Array", object.kind_name()));
}

std::expected<Dictionary, PdfError> object_to_dictionary(Object object) {
  if (Dictionary* dictionary = object.as_dictionary()) return std::move(*dictionary);
  return std::unexpected(PdfError::type_mismatch("Dictionary", object.kind_name()));
}

std::expected<std::uint64_t, PdfError> object_to_u64(Object object) {
  // An integer exactly: beyond 2^53 its double would be another number.
  if (auto integer = object.as_integer())
    return platform::saturating_narrow<std::uint64_t>(*integer);
  // A real goes through the saturating cast: -2.5 gives 0, and a value past 2^64 gives the
  // maximum.
  if (auto number = object.as_number()) return platform::saturating_cast<std::uint64_t>(*number);
  return std::unexpected(PdfError::type_mismatch("number", object.kind_name()));
}

std::expected<std::uint32_t, PdfError> object_to_u32(Object object) {
  // Unlike object_to_u64, this takes every number through as_number, integers included.
  if (auto number = object.as_number()) return platform::saturating_cast<std::uint32_t>(*number);
  return std::unexpected(PdfError::type_mismatch("number", object.kind_name()));
}

std::expected<std::string, PdfError> object_to_string(const Object& object) {
  if (const std::string* bytes = object.as_string_bytes()) return platform::utf8_lossy(*bytes);
  return std::unexpected(PdfError::type_mismatch("string", object.kind_name()));
}

std::expected<std::string, PdfError> object_into_string(Object object) {
  // Shares object_to_string; taking the object by value changes nothing in the result.
  return object_to_string(object);
}

Object text_string_object(std::string_view utf8_text) {
  return Object::parens_string(encode_text_string(utf8_text));
}

}  // namespace quirepdf::cos
