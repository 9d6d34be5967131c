/*
 * Builds the one-line text format of a message by recursion. text_form starts append_message,
 * which walks the fields in declaration order. append_item writes each value according to its type
 * and calls back into append_message for sub-messages. A shared separate lambda puts exactly one
 * space between items and none before the first.
 */
#include "server/text_form.hpp"

#include <fmt/format.h>

#include <type_traits>

#include "server/field_value.hpp"

namespace numerlib::server {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Declared ahead because append_item and append_message call each other for nested messages.
void append_message(std::string& out, const Message& message);

// One item: "name: value", or "name {...}" for a message.
void append_item(std::string& out, const Message& message, const FieldDescriptor* field,
                 int index) {
  out += field->name();
  visit_field_value(message, field, index, [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    // A sub-message prints with no colon and no spaces inside its braces, so an empty one shows as
    // "name {}".
    if constexpr (std::is_same_v<T, Message>) {
      out += " {";
      append_message(out, value);
      out += '}';
    } else if constexpr (std::is_same_v<T, std::string>) {
      out += ": \"";
      out += escape_text(value);
      out += '"';
    } else if constexpr (std::is_same_v<T, EnumNumber>) {
      const auto* named = value.type->FindValueByNumber(value.number);
      out += ": ";
      // An enum number that has no named value, such as 7, prints as its digits.
      out += named != nullptr ? named->name() : std::to_string(value.number);
    } else if constexpr (std::is_same_v<T, bool>) {
      out += value ? ": true" : ": false";
    } else if constexpr (std::is_floating_point_v<T>) {
      out += ": ";
      out += float_text(value);
    } else {
      // The remaining integer types, which fmt prints in decimal.
      out += fmt::format(": {}", value);
    }
  });
}

// A map entry shows its key and its value even when they are empty.
void append_map_entry(std::string& out, const FieldDescriptor* field, const Message& entry) {
  const auto* type = field->message_type();
  out += field->name();
  out += " {";
  // Index -1 reads the key and the value as singular fields without going through
  // holds_non_default, so an empty key such as "" still prints.
  append_item(out, entry, type->map_key(), -1);
  out += ' ';
  append_item(out, entry, type->map_value(), -1);
  out += '}';
}

void append_message(std::string& out, const Message& message) {
  const auto* type = message.GetDescriptor();
  const auto& reflection = *message.GetReflection();
  bool first = true;
  const auto separate = [&] {
    if (!first) out += ' ';
    first = false;
  };
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* field = type->field(i);
    if (field->is_map()) {
      // Reflection sees a map as its entries in the map's own iteration order.
      for (int j = 0; j < reflection.FieldSize(message, field); ++j) {
        separate();
        append_map_entry(out, field, reflection.GetRepeatedMessage(message, field, j));
      }
    } else if (field->is_repeated()) {
      for (int j = 0; j < reflection.FieldSize(message, field); ++j) {
        separate();
        append_item(out, message, field, j);
      }
    } else if (holds_non_default(message, field)) {
      separate();
      append_item(out, message, field, -1);
    }
  }
}

}  // namespace

std::string text_form(const Message& message) {
  std::string out;
  append_message(out, message);
  return out;
}

std::string escape_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is made unsigned first, so 0xE9 prints as \351 and not as a negative number;
        // DEL (0x7F) prints as \177.
        if (byte < 0x20 || byte > 0x7E)
          out += fmt::format("\\{:03o}", byte);
        else
          out += c;
      }
    }
  }
  return out;
}

}  // namespace numerlib::server
