/*
 * Parses and prints decimals without regard to locale. ParseDecimal trims blanks, checks the
 * grammar with SplitDecimal, then hands the trimmed text to std::from_chars. The split parts serve
 * only to tell, on a range error, an overflow (refused) from an underflow (signed zero).
 * ParseDecimalInRange adds bounds, and ShortestDecimalText uses to_chars' shortest round-trip
 * form.
 */
#include "text/decimal_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "text/byte_class.hpp"

namespace numdesk {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The parts of a decimal as typed; `exponent` saturates far beyond any double's range.
struct DecimalParts {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  std::int64_t exponent = 0;
};

// Takes the leading run of ASCII digits off `rest` and returns it; it is empty when `rest` does
// not start with a digit.
std::string_view TakeDigits(std::string_view& rest) {
  std::size_t count = 0;
  while (count < rest.size() && IsDigit(rest[count])) ++count;
  const std::string_view digits = rest.substr(0, count);
  rest.remove_prefix(count);
  return digits;
}

bool TakeSign(std::string_view& rest) {
  if (rest.empty() || (rest.front() != '+' && rest.front() != '-')) return false;
  const bool negative = rest.front() == '-';
  rest.remove_prefix(1);
  return negative;
}

std::expected<DecimalParts, NumberRefusal> SplitDecimal(std::string_view text) {
  DecimalParts parts;
  std::string_view rest = text;
  parts.negative = TakeSign(rest);
  parts.integer_digits = TakeDigits(rest);
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    parts.fraction_digits = TakeDigits(rest);
  }
  // An empty text or a lone "." has no digit and is refused; "5." and ".5" pass.
  if (parts.integer_digits.empty() && parts.fraction_digits.empty())
    return std::unexpected(NumberRefusal::kNotANumber);
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    rest.remove_prefix(1);
    const bool negative_exponent = TakeSign(rest);
    const std::string_view digits = TakeDigits(rest);
    if (digits.empty()) return std::unexpected(NumberRefusal::kNotANumber);
    // With the clamp the digits cannot overflow int64: 1e9 * 10 + 9 still fits.
    constexpr std::int64_t kSaturated = 1'000'000'000;
    for (const char digit : digits)
      parts.exponent = std::min(kSaturated, parts.exponent * 10 + (digit - '0'));
    if (negative_exponent) parts.exponent = -parts.exponent;
  }
  if (!rest.empty()) return std::unexpected(NumberRefusal::kNotANumber);
  return parts;
}

// Whether a value that does not fit a double is too large (rather than too small): its first
// significant digit stands at or left of the units.
bool IsTooLarge(const DecimalParts& parts) {
  const std::string_view integer = parts.integer_digits;
  const std::size_t first_integer = integer.find_first_not_of('0');
  // For "0.00123e3" the first nonzero fraction digit is at index 2, so 3 - 2 = 1 > 0 and it counts
  // as large; for "1e-400", -400 + 1 is not above 0, so it counts as too small.
  if (first_integer != std::string_view::npos)
    return parts.exponent + static_cast<std::int64_t>(integer.size() - first_integer) > 0;
  const std::size_t first_fraction = parts.fraction_digits.find_first_not_of('0');
  return parts.exponent - static_cast<std::int64_t>(first_fraction) > 0;
}

}  // namespace

std::expected<double, NumberRefusal> ParseDecimal(std::string_view text) {
  const std::string_view trimmed = TrimBlanks(text);
  const auto parts = SplitDecimal(trimmed);
  if (!parts) return std::unexpected(parts.error());
  // from_chars takes no "+"; the grammar above has already ruled out what it reads besides.
  std::string_view number = trimmed;
  // `trimmed` holds at least one digit here, as SplitDecimal demands, so front() has a character
  // to read.
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    if (IsTooLarge(*parts)) return std::unexpected(NumberRefusal::kNotANumber);
    // Underflow keeps the sign: "-1e-400" gives -0.0.
    return parts->negative ? -0.0 : 0.0;
  }
  if (error != std::errc() || end != number.data() + number.size())
    return std::unexpected(NumberRefusal::kNotANumber);
  return value;
}

std::expected<double, NumberRefusal> ParseDecimalInRange(std::string_view text, double min,
                                                         double max) {
  const auto value = ParseDecimal(text);
  // With a NaN `min` or `max`, every value is out of range, since the comparisons fail; a
  // ParseDecimal refusal passes through unchanged.
  if (value && !(*value >= min && *value <= max))
    return std::unexpected(NumberRefusal::kOutOfRange);
  return value;
}

std::string ShortestDecimalText(double value) {
  // 32 bytes hold a double's shortest form, at most 24 characters as in
  // "-2.2250738585072014e-308".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace numdesk
