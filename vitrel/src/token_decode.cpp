/*
 * Turns token text into values: real numbers read without the current locale, names with #xx
 * escapes, literal strings with backslash escapes, and doubles cut to 32-bit integers.
 */
#include "vitrel/token_decode.hpp"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Cos {
namespace {

// The C locale's whitespace set, fixed so that the current locale cannot change it.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// from_chars leaves the value alone when it is out of range; strtod gives infinity or the
// nearest subnormal or zero. Read such a text again with strtod in the C locale.
double read_out_of_range(std::string_view digits) {
  // Made once and kept for the program's life; the copy below gives strtod_l a terminated string.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string terminated(digits);
  return strtod_l(terminated.c_str(), nullptr, c_locale);
}

}  // namespace

double ParseReal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  bool negative = false;
  // The sign is taken here because from_chars accepts no leading '+'; "  -1.5" skips its blanks,
  // reads 1.5, then negates it.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0;  // from_chars takes "-"
  const char* const first = text.data() + i;
  const char* const last = text.data() + text.size();
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // Text with no number, such as "abc", gives 0; trailing text after a number, as in "12x", is
  // ignored.
  if (error == std::errc::invalid_argument) return 0;
  if (error == std::errc::result_out_of_range)
    value = read_out_of_range(std::string_view(first, static_cast<std::size_t>(end - first)));
  return negative ? -value : value;
}

std::string DecodeName(std::string_view text) {
  std::string name;
  if (text.size() < 2) return name;
  // Index 0 is the leading slash; each '#' and the two hex digits after it become one byte, so
  // "/A#20B" gives "A B".
  for (std::size_t i = 1; i < text.size();) {
    if (text[i] != '#') {
      name.push_back(text[i++]);
      continue;
    }
    int value = 0;
    for (std::size_t j = i + 1; j < i + 3 && j < text.size(); ++j) {
      const int digit = hex_value(text[j]);
      if (digit < 0) break;
      value = value * 16 + digit;
    }
    name.push_back(static_cast<char>(value));
    i += 3;
  }
  return name;
}

std::string DecodeString(std::string_view text) {
  std::string bytes;
  if (text.size() < 2) return bytes;
  // The first and last characters, the parentheses, are dropped.
  const std::string_view content = text.substr(1, text.size() - 2);
  bytes.reserve(content.size());
  for (std::size_t i = 0; i < content.size();) {
    const char c = content[i++];
    if (c != '\\') {
      bytes.push_back(c);
      continue;
    }
    if (i == content.size()) {  // the token's closing parenthesis was escaped
      bytes.push_back(')');
      break;
    }
    const char escaped = content[i++];
    switch (escaped) {
      // A backslash before CR, LF or CR LF joins lines and adds nothing.
      case '\r':
        if (i < content.size() && content[i] == '\n') ++i;
        continue;
      case '\n': continue;
      case 'b': bytes.push_back('\b'); continue;
      case 'f': bytes.push_back('\f'); continue;
      case 'n': bytes.push_back('\n'); continue;
      case 'r': bytes.push_back('\r'); continue;
      case 't': bytes.push_back('\t'); continue;
      default: break;
    }
    if (!is_octal(escaped)) {
      // Any other escaped character stands for itself: "\(" gives "(".
      bytes.push_back(escaped);
      continue;
    }
    unsigned value = static_cast<unsigned>(escaped - '0');
    // Up to three octal digits are read: "\101" gives 1, then 8, then 65, an 'A'.
    for (int more = 0; more < 2 && i < content.size() && is_octal(content[i]); ++more)
      value = value * 8 + static_cast<unsigned>(content[i++] - '0');
    bytes.push_back(static_cast<char>(value & 0xFF));  // \777 keeps its low eight bits
  }
  return bytes;
}

std::int32_t TruncateToInt(double value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // NaN gives 0 and values past either end saturate; these checks come before the cast, whose
  // result would be undefined out of range. Otherwise the cast cuts toward zero: 2.9 gives 2 and
  // −2.9 gives −2.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(kMin)) return kMin;
  if (value >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::int32_t>(value);
}

}  // namespace Cos
