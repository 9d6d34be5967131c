#pragma once
// Label texts are drawn in the standard fonts with WinAnsiEncoding (Windows code page 1252).
#include <string>
#include <string_view>

namespace numdesk {

// The code page 1252 bytes of a UTF-8 text; a character the code page lacks becomes "?".
std::string Utf8ToWinAnsi(std::string_view utf8);

// Whether the code page gives `character` a code that the standard fonts draw (no control
// character, no code the page leaves unassigned).
bool WinAnsiCanWrite(char32_t character);

}  // namespace numdesk
