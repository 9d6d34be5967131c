#pragma once
// The text form of a message: the Protocol Buffers text format on one line. It is the display
// text of an Error, and so what reaches the desktop inside an error's "message" note.
#include <google/protobuf/message.h>

#include <string>
#include <string_view>

namespace numerlib::server {

// Fields in declaration order, separated by one space; fields at their default are left out,
// a present sub-message is always shown ("save {}"), map entries always show key and value.
std::string text_form(const google::protobuf::Message& message);

// Text as the text format quotes it, without the quotes: tab, line feed, carriage return,
// both quotes and the backslash as C escapes, every other byte outside 0x20..0x7E as three
// octal digits.
std::string escape_text(std::string_view bytes);

}  // namespace numerlib::server
