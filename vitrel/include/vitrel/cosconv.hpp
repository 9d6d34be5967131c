#pragma once
// Values written as PDF token text. Number text never depends on the process locale: a
// decimal comma or digit grouping would make the file unreadable.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "vitrel/matrix.hpp"
#include "vitrel/xref_entry.hpp"

namespace Cos {

// Room for the six-decimal text of every finite double; the largest, -1.79e308, takes 317.
inline constexpr std::size_t kRealTextCapacity = 320;
using RealBuffer = std::array<char, kRealTextCapacity>;

// "%.6f" without trailing zeros or a trailing point: 0.5, 612, 1234.56789, 0, -0. NaN and
// infinities are no PDF numbers and are written as 0. Returns the length; the text is not
// terminated.
std::size_t FormatReal(double value, RealBuffer& buffer);
void WriteReal(double value, std::ostream& out);

// Decimal; leaves the stream's integer base set to decimal.
void WriteInteger(std::int32_t value, std::ostream& out);

// "/" and the bytes, with white space, delimiters, "#" and bytes outside 0x21..0x7E written
// as "#" and two lower-case hexadecimal digits.
void WriteName(std::string_view bytes, std::ostream& out);
// The same token text, replacing the contents of `text`.
void NameToText(std::string_view bytes, std::string& text);

// A literal string token: "(", ")" and "\" escaped, \b \t \n \f \r for those controls, and
// every other byte outside 0x20..0x7E as a three-digit octal escape. After an octal escape
// the stream's integer base is decimal and its fill character "0".
void WriteString(std::string_view bytes, std::ostream& out);

// The 18 bytes "OOOOOOOOOO GGGGG n" (or "f"); the caller writes the line end. Only in-use and
// free entries, with a generation of 0 to 65535, can be written. Leaves the fill at "0".
void WriteXRefEntry(const XRefEntry& entry, std::ostream& out);

// The six numbers separated by blanks, a negative zero written as 0.
void WriteMatrix(std::ostream& out, const Matrix& matrix);

}  // namespace Cos
