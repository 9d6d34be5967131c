#include "pdf/content_number.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cos/number_text.hpp"

namespace quirepdf::pdf {

bool fits_content_number(double value) {
  // Beyond the largest float a conversion would give infinity (or be undefined).
  return std::isfinite(value) &&
         std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool fit_content_numbers(std::span<const double> values) {
  return std::ranges::all_of(values, fits_content_number);
}

std::string content_number(double value) { return cos::format_number(static_cast<float>(value)); }

}  // namespace quirepdf::pdf
