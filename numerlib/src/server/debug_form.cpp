/*
 * Renders any protobuf message through reflection as one structural string for log lines.
 * append_message writes the type name and then every field in declaration order. Each field goes
 * through append_field, which picks the map, repeated, optional-message or plain layout, and each
 * single value goes through append_value. For nested messages append_value recurses back into
 * append_message. After the fields come the unknown fields and the cached size.
 */
#include "server/debug_form.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <google/protobuf/unknown_field_set.h>

#include <cctype>
#include <map>
#include <string_view>
#include <type_traits>
#include <vector>

#include "server/field_value.hpp"

namespace numerlib::server {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::UnknownField;

// Declared ahead because append_value and append_message call each other for nested messages.
void append_message(std::string& out, const Message& message);

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        // Converted to unsigned so that bytes from 0x80 up, negative when char is signed, do not
        // fall below 0x20 and get escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
          out += fmt::format("\\u{{{:x}}}", byte);
        else
          out += c;
      }
    }
  }
  out += '"';
}

// index is -1 for a singular field or a map entry's key or value, and otherwise the element's
// position in a repeated field. visit_field_value hands the lambda the value in its C++ type.
void append_value(std::string& out, const Message& message, const FieldDescriptor* field,
                  int index) {
  visit_field_value(message, field, index, [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, Message>) {
      append_message(out, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      append_quoted(out, value);
    } else if constexpr (std::is_same_v<T, EnumNumber>) {
      // An enum number with no declared name, such as 7, prints as the bare number.
      const auto* named = value.type->FindValueByNumber(value.number);
      out += named != nullptr ? named->name() : std::to_string(value.number);
    } else if constexpr (std::is_same_v<T, bool>) {
      out += value ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
      out += float_text(value);
    } else {
      // The remaining integer types print in decimal.
      out += fmt::format("{}", value);
    }
  });
}

// "count_pages" shows as the variant name "CountPages".
std::string camel_case(std::string_view snake) {
  // upper starts true and is set again by every underscore, which is itself dropped. So
  // "count_pages" becomes 'C', "ount", then 'P', "ages", giving "CountPages".
  std::string out;
  bool upper = true;
  for (const char c : snake) {
    if (c == '_') {
      upper = true;
    } else {
      out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
  }
  return out;
}

void append_field(std::string& out, const Message& message, const FieldDescriptor* field) {
  const auto& reflection = *message.GetReflection();
  // Map entries are read as repeated entry messages and printed as {key: value, ...} in stored
  // order.
  if (field->is_map()) {
    const auto* entry_type = field->message_type();
    out += '{';
    for (int i = 0; i < reflection.FieldSize(message, field); ++i) {
      const Message& entry = reflection.GetRepeatedMessage(message, field, i);
      if (i > 0) out += ", ";
      append_value(out, entry, entry_type->map_key(), -1);
      out += ": ";
      append_value(out, entry, entry_type->map_value(), -1);
    }
    out += '}';
  } else if (field->is_repeated()) {
    out += '[';
    for (int i = 0; i < reflection.FieldSize(message, field); ++i) {
      if (i > 0) out += ", ";
      append_value(out, message, field, i);
    }
    out += ']';
  } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    // Only message fields tell unset from default here; scalar fields always print their value,
    // defaults included.
    if (!reflection.HasField(message, field)) {
      out += "None";
      return;
    }
    out += "Some(";
    append_value(out, message, field, -1);
    out += ')';
  } else {
    append_value(out, message, field, -1);
  }
}

std::string unknown_value(const UnknownField& field) {
  switch (field.type()) {
    case UnknownField::TYPE_VARINT: return fmt::format("Varint({})", field.varint());
    case UnknownField::TYPE_FIXED32: return fmt::format("Fixed32({})", field.fixed32());
    case UnknownField::TYPE_FIXED64: return fmt::format("Fixed64({})", field.fixed64());
    case UnknownField::TYPE_LENGTH_DELIMITED: {
      std::string out = "LengthDelimited(";
      append_quoted(out, field.length_delimited());
      return out + ')';
    }
    case UnknownField::TYPE_GROUP: return "Group";
  }
  return "?";
}

// The unknown fields grouped by field number, then the cached size.
void append_special_fields(std::string& out, const Message& message) {
  const auto& unknown = message.GetReflection()->GetUnknownFields(message);
  // The ordered map sorts the unknown fields by number; the values under one number keep the order
  // in which they appear.
  std::map<int, std::vector<std::string>> by_number;
  for (int i = 0; i < unknown.field_count(); ++i)
    by_number[unknown.field(i).number()].push_back(unknown_value(unknown.field(i)));
  out += "special_fields: SpecialFields { unknown_fields: {";
  bool first = true;
  for (const auto& [number, values] : by_number) {
    out += fmt::format("{}{}: [{}]", first ? "" : ", ", number, fmt::join(values, ", "));
    first = false;
  }
  // The cached size is whatever the message's last size computation left in it.
  out += fmt::format("}}, cached_size: {} }}", message.GetCachedSize());
}

void append_message(std::string& out, const Message& message) {
  const auto* type = message.GetDescriptor();
  const auto& reflection = *message.GetReflection();
  out += type->name();
  out += " { ";
  // Every field, the oneof entries included, is followed by ", ", so special_fields always follows
  // a comma.
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* field = type->field(i);
    // real_containing_oneof skips the synthetic oneofs of proto3 optional fields, so those print
    // as ordinary fields.
    if (const auto* oneof = field->real_containing_oneof()) {
      if (oneof->field(0) != field) continue;  // the oneof shows once, at its first member
      out += oneof->name();
      out += ": ";
      // GetOneofFieldDescriptor gives the member that is set, or null when none is.
      if (const auto* set = reflection.GetOneofFieldDescriptor(message, oneof)) {
        out += "Some(";
        out += camel_case(set->name());
        out += '(';
        append_value(out, message, set, -1);
        out += "))";
      } else {
        out += "None";
      }
    } else {
      out += field->name();
      out += ": ";
      append_field(out, message, field);
    }
    out += ", ";
  }
  append_special_fields(out, message);
  out += " }";
}

}  // namespace

std::string debug_form(const Message& message) {
  std::string out;
  append_message(out, message);
  return out;
}

}  // namespace numerlib::server
