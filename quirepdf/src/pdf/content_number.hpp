#pragma once
// Numbers in content streams: rounded to 32-bit floats, as PDF readers hold them, and written
// in their shortest form without exponent.
#include <span>
#include <string>

namespace quirepdf::pdf {

// Whether the value is finite and stays finite as a 32-bit float.
bool fits_content_number(double value);
bool fit_content_numbers(std::span<const double> values);

// The value's text as a 32-bit float ("12", "10.5", "-0"). The value must fit.
std::string content_number(double value);

}  // namespace quirepdf::pdf
