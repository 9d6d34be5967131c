#pragma once
// Reading one value of any field through reflection, for the printers of the text and debug
// forms, which walk every message of the schema alike.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdlib>
#include <string>

namespace numerlib::server {

// An enumeration field's value: any 32-bit number, named by the enumeration or not.
struct EnumNumber {
  const google::protobuf::EnumDescriptor* type;
  int number;
};

// Calls `visit` with the value of the singular field `field` (index < 0) or with element
// `index` of the repeated field: an arithmetic value, an EnumNumber, a std::string or a
// const Message&.
template <class Visitor>
void visit_field_value(const google::protobuf::Message& message,
                       const google::protobuf::FieldDescriptor* field, int index, Visitor&& visit) {
  using google::protobuf::FieldDescriptor;
  const google::protobuf::Reflection& r = *message.GetReflection();
  const bool element = index >= 0;
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return visit(element ? r.GetRepeatedInt32(message, field, index)
                           : r.GetInt32(message, field));
    case FieldDescriptor::CPPTYPE_INT64:
      return visit(element ? r.GetRepeatedInt64(message, field, index)
                           : r.GetInt64(message, field));
    case FieldDescriptor::CPPTYPE_UINT32:
      return visit(element ? r.GetRepeatedUInt32(message, field, index)
                           : r.GetUInt32(message, field));
    case FieldDescriptor::CPPTYPE_UINT64:
      return visit(element ? r.GetRepeatedUInt64(message, field, index)
                           : r.GetUInt64(message, field));
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return visit(element ? r.GetRepeatedDouble(message, field, index)
                           : r.GetDouble(message, field));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return visit(element ? r.GetRepeatedFloat(message, field, index)
                           : r.GetFloat(message, field));
    case FieldDescriptor::CPPTYPE_BOOL:
      return visit(element ? r.GetRepeatedBool(message, field, index) : r.GetBool(message, field));
    case FieldDescriptor::CPPTYPE_ENUM:
      return visit(
          EnumNumber{field->enum_type(), element ? r.GetRepeatedEnumValue(message, field, index)
                                                 : r.GetEnumValue(message, field)});
    case FieldDescriptor::CPPTYPE_STRING:
      return visit(element ? r.GetRepeatedString(message, field, index)
                           : r.GetString(message, field));
    case FieldDescriptor::CPPTYPE_MESSAGE:
      return visit(element ? r.GetRepeatedMessage(message, field, index)
                           : r.GetMessage(message, field));
  }
  std::abort();  // descriptors know no other type
}

// Whether a singular field holds something other than its default (a message: is present).
// A float compares with zero, so -0.0 counts as the default and NaN does not.
bool holds_non_default(const google::protobuf::Message& message,
                       const google::protobuf::FieldDescriptor* field);

// 32-bit and 64-bit floats in the shortest positional decimal that reads back as the same
// value ("12", "0.5"); "nan", "inf" and "-inf" for values that are not finite.
std::string float_text(float value);
std::string float_text(double value);

}  // namespace numerlib::server
