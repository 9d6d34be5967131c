#pragma once
// The debug form of a message: a structural dump for log lines, such as
// `Error { error_code: NotFound, notes: {"message": "..."}, special_fields: ... }`.
#include <google/protobuf/message.h>

#include <string>

namespace numerlib::server {

// The type name and every field in declaration order, defaults included; a oneof shows once,
// under its own name, as None or Some(Variant(...)) with the member's name in CamelCase; a
// singular message field as None or Some(...); last the unknown fields and the cached size.
std::string debug_form(const google::protobuf::Message& message);

}  // namespace numerlib::server
