/*
 * Writes an int64 as decimal, padded on the left with zeros to a width that counts the sign.
 */
#include "patterns/number_format.hpp"

#include <array>
#include <charconv>
#include <string_view>

namespace numdesk {

void AppendZeroPadded(std::string& out, NumberFormat format) {
  // Large enough for any int64: 19 digits and a sign.
  std::array<char, 24> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), format.value);
  std::string_view digits(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  if (format.value < 0) {
    out.push_back('-');
    // The sign goes out first and the padding after it, before the digits.
    digits.remove_prefix(1);
  }
  // For 42 at width 6 the length is 2, so four zeros give "000042".
  const auto length = static_cast<std::int64_t>(digits.size()) + (format.value < 0 ? 1 : 0);
  if (format.width > length) out.append(static_cast<std::size_t>(format.width - length), '0');
  out.append(digits);
}

std::string ZeroPadded(NumberFormat format) {
  std::string out;
  AppendZeroPadded(out, format);
  return out;
}

}  // namespace numdesk
