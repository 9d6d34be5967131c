/*
 * Decides whether a singular field counts as set, and turns floats into text, for the printers
 * that work through reflection. holds_non_default leaves message fields and oneof members to
 * HasField. For every other field it reads the value through visit_field_value and compares it
 * with the zero value of its type.
 */
#include "server/field_value.hpp"

#include <cmath>
#include <type_traits>

#include "cos/number_text.hpp"

namespace numerlib::server {

bool holds_non_default(const google::protobuf::Message& message,
                       const google::protobuf::FieldDescriptor* field) {
  if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE ||
      field->real_containing_oneof() != nullptr)
    return message.GetReflection()->HasField(message, field);
  bool non_default = false;
  // Index -1 reads the singular value. A message value cannot reach this lambda because of the
  // check above, so no branch handles it and non_default would stay false.
  visit_field_value(message, field, -1, [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::string>)
      non_default = !value.empty();
    else if constexpr (std::is_same_v<T, EnumNumber>)
      non_default = value.number != 0;
    else if constexpr (std::is_arithmetic_v<T>)
      non_default = value != T{};
  });
  return non_default;
}

namespace {

template <class F>
std::string float_text_of(F value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return quirepdf::cos::format_number(value);
}

}  // namespace

std::string float_text(float value) { return float_text_of(value); }
std::string float_text(double value) { return float_text_of(value); }

}  // namespace numerlib::server
