#pragma once
// Label texts are drawn in the standard fonts with WinAnsiEncoding (Windows code page 1252).
#include <string>
#include <string_view>

namespace numdesk {

// The code page 1252 bytes of a UTF-8 text; a character the code page lacks becomes "?".
std::string Utf8ToWinAnsi(std::string_view utf8);

}  // namespace numdesk
