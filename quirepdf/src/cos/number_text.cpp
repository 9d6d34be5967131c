#include "cos/number_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

namespace quirepdf::cos {
namespace {

template <class Float>
std::string format_fixed(Float value) {
  if (!std::isfinite(value)) return "0";
  // Whole numbers (lengths, counts, coordinates) are the most common. Below 2^53 (2^24 for a
  // float) every whole number is exact, so its integer text is the shortest form and much
  // quicker to make. -0 keeps its sign through the general form.
  constexpr Float kExactWhole = Float(std::uint64_t{1} << std::numeric_limits<Float>::digits);
  if (value == std::trunc(value) && std::fabs(value) < kExactWhole &&
      !(value == 0 && std::signbit(value))) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                   static_cast<std::int64_t>(value))
                         .ptr;
    return std::string(digits.data(), end);
  }
  // The longest fixed form is that of the smallest subnormal double: "0." and 324 digits.
  std::array<char, 400> buffer;
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return "0";  // cannot happen with this buffer
  return std::string(buffer.data(), end);
}

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != word[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string format_number(double value) { return format_fixed(value); }
std::string format_number(float value) { return format_fixed(value); }

std::string display_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return format_fixed(value);
}

std::expected<double, std::string> parse_number_text(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("cannot parse float from empty string"));
  bool negative = false;
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "nan"))
    return negative ? -std::numeric_limits<double>::quiet_NaN()
                    : std::numeric_limits<double>::quiet_NaN();
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();

  // Check the grammar ourselves: from_chars also takes forms that are no PDF number.
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  }
  if (digits == 0) return std::unexpected(std::string("invalid float literal"));
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < body.size() && is_digit(body[i])) ++i;
    if (i == exponent_start) return std::unexpected(std::string("invalid float literal"));
  }
  if (i != body.size()) return std::unexpected(std::string("invalid float literal"));

  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow and underflow; strtod rounds to infinity
    // or to zero (or a subnormal) as the decimal value does.
    const std::string terminated(body);
    value = std::strtod(terminated.c_str(), nullptr);
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::unexpected(std::string("invalid float literal"));
  }
  return negative ? -value : value;
}

bool is_decimal_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  return whole.size() + fraction.size() > 0 && std::ranges::all_of(whole, is_digit) &&
         std::ranges::all_of(fraction, is_digit);
}

bool same_decimal(std::string_view a, std::string_view b) {
  // Sign, whole digits without leading zeros, fraction digits without trailing zeros.
  const auto split = [](std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    const std::size_t last = fraction.find_last_not_of('0');
    fraction = last == std::string_view::npos ? std::string_view() : fraction.substr(0, last + 1);
    return std::tuple{negative, whole, fraction};
  };
  return split(a) == split(b);
}

bool is_integer_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && std::ranges::all_of(text, is_digit);
}

std::optional<std::int64_t> parse_integer_text(std::string_view text) {
  if (!is_integer_text(text)) return std::nullopt;
  const bool negative = text.front() == '-';
  if (text.front() == '+' || negative) text.remove_prefix(1);
  // The magnitude, which for the most negative integer is one more than the largest.
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (magnitude <= kLargest)
    return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (negative && magnitude == kLargest + 1) return std::numeric_limits<std::int64_t>::min();
  return std::nullopt;
}

std::strong_ordering compare_integer_texts(std::string_view a, std::string_view b) {
  // Sign and digits without their leading zeros; zero has no sign.
  const auto split = [](std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    const std::size_t first = text.find_first_not_of('0');
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    return std::pair{negative && !text.empty(), text};
  };
  const auto [a_negative, a_digits] = split(a);
  const auto [b_negative, b_digits] = split(b);
  if (a_negative != b_negative)
    return a_negative ? std::strong_ordering::less : std::strong_ordering::greater;
  // Same sign: the longer magnitude is the larger, and digits of equal length compare as text.
  auto magnitude = a_digits.size() <=> b_digits.size();
  if (magnitude == 0) magnitude = a_digits.compare(b_digits) <=> 0;
  return a_negative ? 0 <=> magnitude : magnitude;
}

}  // namespace quirepdf::cos
