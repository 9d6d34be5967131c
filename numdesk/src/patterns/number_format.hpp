#pragma once
// A number as a pattern writes it: decimal, padded on the left with "0" to a width.
#include <cstdint>
#include <string>

namespace numdesk {

struct NumberFormat {
  std::int64_t value = 0;
  // A width of 0, or below the number's length, pads nothing.
  std::int32_t width = 0;
};

// Appends the number to `out`. A negative value keeps its sign in front of the padding ("-005"
// for width 4), and the width counts the sign.
void AppendZeroPadded(std::string& out, NumberFormat format);
std::string ZeroPadded(NumberFormat format);

}  // namespace numdesk
