#pragma once
// Fresh GUIDs as text, for pipe names and request ids.
#include <string>

namespace numdesk {

// A new random GUID: 36 upper-case hexadecimal digits and dashes, without braces.
std::string NewGuidString();

}  // namespace numdesk
