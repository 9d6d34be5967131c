#pragma once
// Values read back from the token text of literals. None of these throws or reads outside
// the bytes it is given.
#include <cstdint>
#include <string>
#include <string_view>

namespace Cos {

// The number at the start of the text after white space, as strtod reads it in the C locale,
// or 0 when there is none. Hexadecimal forms are no PDF numbers and read as their leading 0.
double ParseReal(std::string_view text);

// A name token ("/" included) with its #xx escapes decoded. A "#" reads up to two following
// hexadecimal digits and takes the two bytes after it with it, or as many as the text has.
std::string DecodeName(std::string_view text);

// A literal string token, parentheses included, with its escapes decoded; an octal escape is
// one to three octal digits.
std::string DecodeString(std::string_view text);

// The value truncated toward zero, saturated to the 32-bit range; NaN gives 0.
std::int32_t TruncateToInt(double value);

}  // namespace Cos
