#pragma once
// A number as a pattern writes it: decimal, padded on the left with "0" to a width.
#include <cstdint>
#include <ostream>

namespace numdesk {

struct NumberFormat {
  std::int64_t value = 0;
  // A width of 0, or below the number's length, pads nothing.
  std::int32_t width = 0;
};

// A negative value keeps its sign in front of the padding ("-005" for width 4), and the
// width counts the sign. The stream's own width and fill are not used.
void WriteZeroPadded(std::ostream& out, NumberFormat format);

}  // namespace numdesk
