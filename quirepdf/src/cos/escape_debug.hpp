#pragma once
// Bytes as shown inside the quotes of a debug form: '"' and '\' escaped with a backslash,
// control bytes and bytes from 0x7F up as "\xNN", the rest as they are.
#include <string>
#include <string_view>

namespace quirepdf::cos {

std::string escape_debug(std::string_view bytes);

}  // namespace quirepdf::cos
