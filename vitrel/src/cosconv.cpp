/*
 * Turns integers, reals, names, strings, cross-reference entries and matrices into their PDF token
 * text, written to an ostream or, for names, into a std::string. Names share one escaping routine
 * that takes an append callback, so WriteName and NameToText cannot drift apart. Reals are fixed
 * to six decimals and then trimmed of trailing zeros. Strings are wrapped in parentheses, with
 * backslash escapes for delimiters and control bytes and three-digit octal for other unprintable
 * bytes.
 */
#include "vitrel/cosconv.hpp"

#include <charconv>
#include <cmath>
#include <ostream>

#include "vitrel/assert.hpp"

namespace Cos {
namespace {

// Indexed by a nibble (0..15), giving the lowercase hex digits of #xx name escapes.
constexpr char kHexDigits[] = "0123456789abcdef";

// A byte is escaped if it is outside printable ASCII, is a delimiter, or is '#' itself, so the
// escape marker can never be misread. Example: a space becomes "#20".
bool name_byte_needs_escape(unsigned char byte) {
  // Covers control bytes, the space, DEL and every byte with the high bit set.
  if (byte <= 0x20 || byte >= 0x7F) return true;
  switch (byte) {
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}': return true;
    default: return false;
  }
}

// Append is any callable taking (const char*, size_t). The leading slash is always written, so an
// empty name comes out as "/".
template <class Append>
void append_name(std::string_view bytes, Append append) {
  append("/", 1);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (name_byte_needs_escape(byte)) {
      // High nibble, then low nibble: byte 0xE9 gives "#e9", and '#' (0x23) gives "#23".
      const char escape[3] = {'#', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      append(escape, 3);
    } else {
      // Passes the address of the loop variable, which is valid only for the length of this call.
      append(&c, 1);
    }
  }
}

// Decimal digits padded on the left with zeros to `width`.
template <class Unsigned>
void write_padded(std::ostream& out, Unsigned value, std::size_t width) {
  // Twenty characters hold the longest 64-bit unsigned value in decimal.
  char digits[20];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<std::size_t>(end - digits);
  // Zeros are added only up to width and nothing is cut: 1234 with width 10 gives "0000001234".
  for (std::size_t i = length; i < width; ++i) out.put('0');
  out.write(digits, static_cast<std::streamsize>(length));
}

}  // namespace

// Fixed notation with six decimals, then trailing zeros are stripped and a bare dot is dropped.
// Examples: 1.5 gives "1.500000" and then "1.5"; 100.0 stops stripping at the dot ("100.") and
// ends as "100"; 0.0000001 ends as "0".
std::size_t FormatReal(double value, RealBuffer& buffer) {
  // Written as 0 so that to_chars never produces its "nan" or "inf" text.
  if (!std::isfinite(value)) value = 0;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, 6);
  if (error != std::errc()) {  // cannot happen: the buffer holds every finite double
    buffer[0] = '0';
    return 1;
  }
  std::size_t length = static_cast<std::size_t>(end - buffer.data());
  while (length > 1 && buffer[length - 1] == '0') --length;
  // Only removed when every decimal was zero, so the integer digits are never touched.
  if (length > 1 && buffer[length - 1] == '.') --length;
  return length;
}

// Uses a fresh stack buffer for each call, so nothing is kept between calls.
void WriteReal(double value, std::ostream& out) {
  RealBuffer buffer;
  out.write(buffer.data(), static_cast<std::streamsize>(FormatReal(value, buffer)));
}

// The digits come from to_chars, which ignores stream flags; the setf only leaves the stream in
// decimal base for later formatted output.
void WriteInteger(std::int32_t value, std::ostream& out) {
  out.setf(std::ios_base::dec, std::ios_base::basefield);
  // Twelve characters fit "-2147483648", the longest int32 value.
  char digits[12];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.write(digits, end - digits);
}

void WriteName(std::string_view bytes, std::ostream& out) {
  append_name(bytes, [&out](const char* data, std::size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
  });
}

// Builds the text in a local string and moves it in only at the end. The reserve counts the slash;
// any escapes grow the string past that.
void NameToText(std::string_view bytes, std::string& text) {
  std::string result;
  result.reserve(bytes.size() + 1);
  append_name(bytes, [&result](const char* data, std::size_t size) { result.append(data, size); });
  text = std::move(result);
}

// Parentheses and backslashes are always escaped, so the output stays valid whether or not the
// parentheses in the input are balanced. Backspace, tab, newline, form feed and carriage return
// get letter escapes. Every other byte outside 0x20..0x7E becomes three octal digits, for example
// 0x00 gives "\000" and 0xFF gives "\377".
void WriteString(std::string_view bytes, std::ostream& out) {
  bool wrote_octal = false;
  out.put('(');
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '(': out.write("\\(", 2); continue;
      case ')': out.write("\\)", 2); continue;
      case '\\': out.write("\\\\", 2); continue;
      case 0x08: out.write("\\b", 2); continue;
      case 0x09: out.write("\\t", 2); continue;
      case 0x0A: out.write("\\n", 2); continue;
      case 0x0C: out.write("\\f", 2); continue;
      case 0x0D: out.write("\\r", 2); continue;
      default: break;
    }
    if (byte >= 0x20 && byte <= 0x7E) {
      out.put(c);
    } else {
      // The top digit, byte >> 6, is at most 3, so three digits always cover a byte.
      const char escape[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                              static_cast<char>('0' + ((byte >> 3) & 7)),
                              static_cast<char>('0' + (byte & 7))};
      out.write(escape, 4);
      wrote_octal = true;
    }
  }
  out.put(')');
  // The stream is left as a zero-filled octal escape written through it would leave it.
  if (wrote_octal) {
    out.fill('0');
    out.setf(std::ios_base::dec, std::ios_base::basefield);
  }
}

// Writes 18 bytes without a line end: a 10-digit offset, a space, a 5-digit generation, then " n"
// or " f". Example: offset 17, generation 0, in use gives "0000000017 00000 n". Any status other
// than IN_USE must be FREE.
void WriteXRefEntry(const XRefEntry& entry, std::ostream& out) {
  // Anything else would break the fixed 20-byte lines of the table.
  VITREL_ASSERT(entry.generation >= 0 && entry.generation <= 65535);
  const bool in_use = entry.status == XRefEntry::IN_USE;
  if (!in_use) VITREL_ASSERT(entry.status == XRefEntry::FREE);
  write_padded(out, entry.offset, 10);
  out.put(' ');
  write_padded(out, static_cast<std::uint32_t>(entry.generation), 5);
  out.write(in_use ? " n" : " f", 2);
  out.fill('0');
}

// Writes the six values a to f separated by single spaces, with no brackets, each through the
// WriteReal rules.
void WriteMatrix(std::ostream& out, const Matrix& matrix) {
  const double values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) out.put(' ');
    WriteReal(values[i] + 0.0, out);  // -0.0 + 0.0 is +0.0
  }
}

}  // namespace Cos
