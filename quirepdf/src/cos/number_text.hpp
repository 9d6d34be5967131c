#pragma once
// Numbers as PDF text: the shortest decimal that reads back as the same value, never with an
// exponent, and the reading of number tokens.
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quirepdf::cos {

// The shortest text that reads back as the same double, in positional notation ("612", "0.1",
// "-0", "0.0000001"). From 2^53 on, every such text has as many digits as the integer part, so
// among the equally short ones the exact value is written (2^60 as 1152921504606846976).
// Values that are not finite are not PDF syntax and give "0".
std::string format_number(double value);
// The same for a 32-bit float (numbers in content streams).
std::string format_number(float value);
// As format_number, but shows NaN, inf and -inf as such (for log lines).
std::string display_number(double value);

// An optional sign, then digits with at most one point and an optional exponent, or one of
// NaN, inf, infinity in any case. The error is a description of why the text is no number.
std::expected<double, std::string> parse_number_text(std::string_view text);

// Decimal texts: an optional sign and digits with at most one point, at least one digit.
bool is_decimal_text(std::string_view text);
// Whether two decimal texts spell the same value ("+1.50" and "1.5"; "-0" and "-.0").
bool same_decimal(std::string_view a, std::string_view b);

// Integer texts: an optional sign and at least one digit, nothing else.
bool is_integer_text(std::string_view text);
// The value of an integer text when it fits 64 bits.
std::optional<std::int64_t> parse_integer_text(std::string_view text);
// The order of the values of two integer texts of any length ("-0" equals "+000").
std::strong_ordering compare_integer_texts(std::string_view a, std::string_view b);

}  // namespace quirepdf::cos
