#pragma once
// Numbers typed into the pages' boxes: a plain decimal in the C locale, whatever the user's
// locale, and the shortest text that reads back as the same value.
#include <expected>
#include <string>
#include <string_view>

namespace numdesk {

enum class NumberRefusal {
  kNotANumber,  // also "nan", "inf", hexadecimal and values too large for a double
  kOutOfRange,
};

// Blanks around, an optional sign, digits with an optional point (at least one digit), and an
// optional exponent. A value too small for a double reads as zero.
std::expected<double, NumberRefusal> ParseDecimal(std::string_view text);
// ParseDecimal, then `min` <= value <= `max`.
std::expected<double, NumberRefusal> ParseDecimalInRange(std::string_view text, double min,
                                                         double max);
// "0.2", "10", "1e+20": the shortest text that reads back exactly.
std::string ShortestDecimalText(double value);

}  // namespace numdesk
